#include "tf_backup.h"

#include "administratoraccount.h"

#include "backupdialoglayout.h"
#include "backupfailurelog.h"
#include "databasebackup.h"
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
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

const QString kProgress = QStringLiteral("データベースバックアップ中．．．");
const QString kDone = QStringLiteral("データベースのバックアップが完了しました。");
const QString kNoFolder = QStringLiteral("バックアップに失敗しました。\r\n\r\n"
                                         "※バックアップファイルの保存先フォルダが存在しません。\r\n"
                                         "　環境設定を確認してください。");
const QString kNoTool =
    QStringLiteral("バックアップできません。\r\n\r\n"
                   "※データベースをバックアップするためのユーティリティ「gbak」が見つかりません。");
const QString kLastExitFailed = QStringLiteral("前回の終了時の自動バックアップに失敗していました。\r\n\r\n");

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
    if (m_ready) {
        L_TOOL = new QLabel(QStringLiteral("gbak: ") + QDir::toNativeSeparators(m_toolPath), this);
        L_TOOL->setObjectName(QStringLiteral("L_TOOL"));
        L_TOOL->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout()->addWidget(L_TOOL);
    }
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
         QStringLiteral("保存し、そのファイルをメディアに書き込んでください。")},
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
    const std::optional<DatabaseAccount> account =
        AdministratorAccount::forTools(m_services, messageParent(), QStringLiteral("バックアップ"));
    if (!account)
        return;
    const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    DatabaseBackup::Result result;
    repaint();
    setEnabled(false);
    {
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        DatabaseBackup backup(m_services.processRunner(), m_toolPath, db);
        backup.setAccount(*account);
        result = backup.backup(chosen, &FirebirdTools::keepWindowsPainted);
    }
    setEnabled(true);
    if (!result.ok) {
        accept();
        ui.error(messageParent(), result.failure);
        return;
    }
    ui.information(messageParent(), kDone);
    accept();
}

bool TF_backup::AUTO_BACKUP_EXE()
{
    if (!m_ready) {
        // The user was told when nobody was asked for the tool; a logout asks nothing.
        if (m_services.interaction().unattended())
            reportAutomaticFailure(kNoTool);
        return false;
    }
    const SettingsCopies &settings = m_services.settings();
    if (!QFileInfo(settings.BACKUPPath).isDir()) {
        reportAutomaticFailure(kNoFolder);
        return false;
    }
    // Nobody at a logout can type the server administrator's password.
    const QString purpose = QStringLiteral("自動バックアップ");
    if (AdministratorAccount::needsAsking(m_services) && m_services.interaction().unattended()) {
        reportAutomaticFailure(AdministratorAccount::notGiven(purpose));
        return false;
    }
    const std::optional<DatabaseAccount> account =
        AdministratorAccount::forTools(m_services, messageParent(), purpose);
    if (!account)
        return false;
    const int slot = BackupNames::nextSlot(m_lastSlot, settings.BackUpCountMax);
    const QString file = QFileInfo(BackupNames::autoBackupFile(settings.BACKUPPath, slot)).absoluteFilePath();

    // Waited for, so that a failure is known: the ring moves on only over a written backup.
    DatabaseBackup::Result result;
    bool cancelled = false;
    {
        ProgressGuard progress(m_services, kProgress);
        // A gbak stuck on a lock would otherwise hold the exit until its time limit.
        m_services.offerProgressCancel();
        QCoreApplication::processEvents();
        DatabaseBackup backup(m_services.processRunner(), m_toolPath, m_services.data().DM_db_m.SQLC_DB);
        backup.setAccount(*account);
        backup.setTrialRestoreUpTo(TrialRestoreUpTo);
        result = backup.backup(file, [this] {
            FirebirdTools::keepWindowsPainted();
            return !m_services.progressCancelled();
        });
        cancelled = m_services.progressCancelled();
    }
    // The user stopped it: the previous backups stay as they were and nothing is to be said.
    if (!result.ok && cancelled)
        return false;
    if (!result.ok) {
        reportAutomaticFailure(result.failure + QStringLiteral("\r\n\r\n※自動バックアップのファイル：") +
                               file);
        return false;
    }

    SettingsStore &store = m_services.store();
    store.writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, slot);
    store.sync();
    m_lastSlot = slot;
    return true;
}

void TF_backup::reportAutomaticFailure(const QString &text)
{
    if (m_services.interaction().unattended())
        BackupFailureLog::record(text);
    else
        m_services.interaction().error(messageParent(), text);
}

bool TF_backup::runAutoBackup(MainServices &services)
{
    if (!services.data().DM_db_m.SQLC_DB.isConnected())
        return false;
    TF_backup dialog(services, services.mainWidget());
    return dialog.AUTO_BACKUP_EXE();
}

void TF_backup::showFailuresOfLastExit(MainServices &services)
{
    const QString recorded = BackupFailureLog::take();
    if (recorded.isEmpty())
        return;
    services.interaction().error(services.mainWidget(), kLastExitFailed + recorded);
}
