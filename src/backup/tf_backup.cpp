#include "tf_backup.h"

#include "backupdialoglayout.h"
#include "firebirdtools.h"
#include "gbaklocator.h"

#include "backupnames.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingscopies.h"
#include "settingskeys.h"
#include "settingsstore.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <sys/stat.h>

namespace {

const QString kProgress = QStringLiteral("データベースバックアップ中．．．");
const QString kDone = QStringLiteral("データベースのバックアップが完了しました。");
const QString kFailed = QStringLiteral("データベースのバックアップに失敗しました。\r\n\r\n");
const QString kNoFolder = QStringLiteral("バックアップに失敗しました。\r\n\r\n"
                                         "※バックアップファイルの保存先フォルダが存在しません。\r\n"
                                         "　環境設定を確認してください。");

// What a file was before gbak ran, to tell a file gbak wrote to from one it never touched.
struct FileState
{
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileState of(const QString &path)
    {
        FileState state;
        struct stat info
        {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            state.exists = true;
            state.inode = info.st_ino;
            state.size = info.st_size;
            state.modified = info.st_mtim;
        }
        return state;
    }

    bool operator==(const FileState &other) const
    {
        return exists == other.exists && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

} // namespace

TF_backup::TF_backup(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    buildUi();

    m_lastSlot = m_services.store().readInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 1);
    m_toolPath = GbakLocator::locate(
        m_services, messageParent(),
        {QStringLiteral(
             "データベースをバックアップするためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
         QStringLiteral("バックアップできません。\r\n\r\n※")});
    m_ready = !m_toolPath.isEmpty();
}

TF_backup::~TF_backup() = default;

void TF_backup::buildUi()
{
    setWindowTitle(QStringLiteral("データのバックアップ"));

    A_BACKUP = new QAction(QStringLiteral("データのバックアップを実行する(&E)"), this);
    A_BACKUP->setObjectName(QStringLiteral("A_BACKUP"));
    A_BACKUP->setStatusTip(QStringLiteral("データのバックアップを実行します。"));
    connect(A_BACKUP, &QAction::triggered, this, &TF_backup::MANUAL_BACKUP_EXE);

    BitBtn1 = BackupDialogLayout::build(
        this, m_services, QStringLiteral(" バックアップ "),
        {QStringLiteral("すべてのデータを別のファイルとして保存します。"),
         QStringLiteral("バックアップを実行する場合は下のボタンを押してください。")},
        {QStringLiteral("※他メディアにバックアップする場合は一度ハードディスクに"),
         QStringLiteral("に保存し、そのファイルをメディアに書き込んでください。")},
        A_BACKUP, QStyle::SP_DialogSaveButton);
}

QWidget *TF_backup::messageParent()
{
    // While the dialog is not on screen (at creation, at exit) messages belong to the main window.
    return isVisible() ? static_cast<QWidget *>(this) : m_services.mainWidget();
}

void TF_backup::MANUAL_BACKUP_EXE()
{
    if (!m_ready)
        return;
    Interaction &ui = m_services.interaction();

    Interaction::FileRequest request;
    request.title = QStringLiteral("バックアップ");
    request.filter = QStringLiteral("バックアップファイル(*.GBK)|*.GBK");
    request.defaultSuffix = QStringLiteral("GBK");
    request.folder = m_services.settings().BACKUPPath;
    request.fileName = BackupNames::manualBackupName(m_services.GetProductVersion(), QDate::currentDate());
    request.confirmOverwrite = true;
    const QString chosen = ui.saveFileName(messageParent(), request);
    if (chosen.isEmpty())
        return;
    // gbak would read a relative name that begins with "-" as a switch.
    const QString file = QFileInfo(chosen).absoluteFilePath();

    const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    const FileState before = FileState::of(file);
    ProcessRunner::Result result;
    repaint();
    setEnabled(false);
    {
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        result = m_services.processRunner().run(
            m_toolPath,
            {QStringLiteral("-b"), QStringLiteral("-user"), db.account().user, db.database(), file},
            FirebirdTools::environment(db.account()), [] { QCoreApplication::processEvents(); });
    }
    setEnabled(true);

    if (!result.started) {
        accept();
        ui.error(messageParent(),
                 QStringLiteral("Exec Error") +
                     QString::number(FirebirdTools::startErrorNumber(m_toolPath, result.errorString)));
        return;
    }
    if (!FirebirdTools::succeeded(result)) {
        // A file that gbak began to write is no backup; one it never opened is the user's own.
        if (!(FileState::of(file) == before))
            QFile::remove(file);
        ui.error(messageParent(), kFailed + FirebirdTools::messageOf(result));
        accept();
        return;
    }
    ui.information(messageParent(), kDone);
    accept();
}

void TF_backup::AUTO_BACKUP_EXE()
{
    if (!m_ready)
        return;
    const SettingsCopies &settings = m_services.settings();
    if (!QFileInfo(settings.BACKUPPath).isDir()) {
        m_services.interaction().error(messageParent(), kNoFolder);
        return;
    }
    const int slot = BackupNames::nextSlot(m_lastSlot, settings.BackUpCountMax);
    const QString file = QFileInfo(BackupNames::autoBackupFile(settings.BACKUPPath, slot)).absoluteFilePath();

    const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    // Not waited for: the backup goes on while the program closes. A start that fails is not
    // reported while the program closes; the ring moves on all the same.
    m_services.processRunner().startDetached(
        m_toolPath, {QStringLiteral("-b"), QStringLiteral("-user"), db.account().user, db.database(), file},
        FirebirdTools::environment(db.account()));

    SettingsStore &store = m_services.store();
    store.writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, slot);
    store.sync();
    m_lastSlot = slot;
}

void TF_backup::runAutoBackup(MainServices &services)
{
    if (!services.data().DM_db_m.SQLC_DB.isConnected())
        return;
    TF_backup dialog(services, services.mainWidget());
    dialog.AUTO_BACKUP_EXE();
}
