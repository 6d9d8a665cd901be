#include "tf_restore.h"

#include "backupdialoglayout.h"
#include "firebirdtools.h"
#include "gbaklocator.h"
#include "schemaupgrade.h"

#include "backupnames.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "schema.h"
#include "settingscopies.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kProgress = QStringLiteral("データベース復元中．．．");
const QString kOthersAttached = QStringLiteral("他にデータベース接続者がいるのでリストアできません。");
const QString kUpgradeFailed = QStringLiteral("データベースのアップデートに失敗しました。");
const QString kDone = QStringLiteral("データベースを復元しました。");
const QString kFailed = QStringLiteral("データベースの復元に失敗しました。\r\n\r\n");
const QString kKept = QStringLiteral("\r\n\r\n※現在のデータはそのまま残っています。");

} // namespace

TF_restore::TF_restore(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    buildUi();

    m_toolPath = GbakLocator::locate(
        m_services, messageParent(),
        {QStringLiteral("データベースを復元するためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
         QStringLiteral("リストアできません。\r\n\r\n※")});
    if (m_toolPath.isEmpty())
        return;

    m_services.data().DM_db_m.SQLC_DB.disconnect();
    m_attachments = countAttachments();
    if (m_attachments > 1) {
        m_services.interaction().warning(messageParent(), kOthersAttached);
        return;
    }
    A_RESTORE->setEnabled(true);
    m_ready = true;
}

TF_restore::~TF_restore() = default;

void TF_restore::buildUi()
{
    setWindowTitle(QStringLiteral("データの復元"));

    A_RESTORE = new QAction(QStringLiteral("データのリストアを実行する(&E)"), this);
    A_RESTORE->setObjectName(QStringLiteral("A_RESTORE"));
    A_RESTORE->setEnabled(false);
    connect(A_RESTORE, &QAction::triggered, this, &TF_restore::RESTORE_EXE);

    BitBtn1 = BackupDialogLayout::build(
        this, m_services, QStringLiteral(" リストア（復元） "),
        {QStringLiteral("すべてのデータを以前にバックアップしたデータに戻します。")},
        {QStringLiteral("※この処理を実行すると、現在のデータは消去されます。"),
         QStringLiteral("※他メディアからリストアする場合は一度ハードディスクに"),
         QStringLiteral("バックアップファイルをコピーし、そのファイルからリストアを"),
         QStringLiteral("実行してください。")},
        A_RESTORE, QStyle::SP_BrowserReload);
}

QWidget *TF_restore::messageParent()
{
    return isVisible() ? static_cast<QWidget *>(this) : m_services.mainWidget();
}

int TF_restore::countAttachments() const
{
    const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    FbConnection probe(QStringLiteral("RESTORE_CHECK"));
    probe.setDatabase(db.database());
    probe.setAccount(db.account());
    try {
        probe.connect();
        const int count = int(probe.attachedUsers().size());
        probe.disconnect();
        return count;
    } catch (const ClockLogError &) {
        probe.disconnect();
        return 0;
    }
}

QString TF_restore::replaceDatabase(const QString &restored, const QString &target) const
{
    // Another client may have attached while gbak ran; replacing the file under it would
    // cut it off from the data it then writes.
    if (countAttachments() > 1)
        return kOthersAttached;
    if (QFileInfo::exists(target))
        QFile::setPermissions(restored, QFile::permissions(target));
    // rename() replaces the old file in one step: there is never a moment without a database.
    if (std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(target).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

bool TF_restore::reconnect()
{
    try {
        m_services.data().DM_db_m.SQLC_DB.connect();
        return true;
    } catch (const ClockLogError &error) {
        m_services.interaction().error(messageParent(), error.message());
        return false;
    }
}

void TF_restore::RESTORE_EXE()
{
    if (!m_ready)
        return;
    Interaction &ui = m_services.interaction();

    Interaction::FileRequest request;
    request.title = QStringLiteral("データベースの復元");
    request.filter = QStringLiteral("バックアップファイル（*.GBK)|*.GBK");
    request.folder = m_services.settings().BACKUPPath;
    request.confirmOverwrite = false;
    request.mustExist = true;
    const QString chosen = ui.openFileName(messageParent(), request);
    if (chosen.isEmpty())
        return;
    // gbak would read a relative name that begins with "-" as a switch.
    const QString backup = QFileInfo(chosen).absoluteFilePath();

    FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    const QString database = db.database();
    const bool local = Schema::isLocalPath(database);
    // The real file, so that a database reached through a link is replaced where it lies.
    const QString target = local && QFileInfo(database).exists() ? QFileInfo(database).canonicalFilePath()
                                                                 : QFileInfo(database).absoluteFilePath();
    QString restoreInto = database;
    if (local) {
        QTemporaryFile reserved(target + QStringLiteral(".restore-XXXXXX"));
        reserved.setAutoRemove(false);
        if (!reserved.open()) {
            ui.error(messageParent(), kFailed + reserved.errorString() + kKept);
            reconnect();
            accept();
            return;
        }
        restoreInto = reserved.fileName();
    }

    ProcessRunner::Result result;
    repaint();
    setEnabled(false);
    {
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        result = m_services.processRunner().run(
            m_toolPath,
            {BackupNames::restoreReplaceSwitch(m_services.serverVersion()), QStringLiteral("-p"),
             QStringLiteral("8192"), QStringLiteral("-user"), db.account().user, backup, restoreInto},
            FirebirdTools::environment(db.account()), [] { QCoreApplication::processEvents(); });
    }
    setEnabled(true);

    QString failure;
    if (!result.started) {
        failure = QStringLiteral("Exec Error") +
                  QString::number(FirebirdTools::startErrorNumber(m_toolPath, result.errorString));
    } else if (!FirebirdTools::succeeded(result)) {
        failure = kFailed + FirebirdTools::messageOf(result) + (local ? kKept : QString());
    } else if (local) {
        const QString why = replaceDatabase(restoreInto, target);
        if (!why.isEmpty())
            failure = kFailed + why + kKept;
    }
    if (local)
        QFile::remove(restoreInto);

    if (!failure.isEmpty()) {
        // The database is as it was before: connect it again for the windows that use it.
        reconnect();
        accept();
        ui.error(messageParent(), failure);
        return;
    }
    finishSucceeded();
}

void TF_restore::finishSucceeded()
{
    Interaction &ui = m_services.interaction();
    if (reconnect()) {
        if (SchemaUpgrade(m_services).DB_UPDATE())
            m_services.data().DM_db_lookup.Master_Open();
        else
            ui.error(messageParent(), kUpgradeFailed);
    }
    ui.information(messageParent(), kDone);
    accept();
}
