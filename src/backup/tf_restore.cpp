/*
 * Replaces the attendance database from a backup file and makes the program ready to work on the
 * result. The constructor does the checks: the tool path first, then, with the connection closed,
 * the count of attachments; the command is enabled when both pass. RESTORE_EXE asks for the file
 * and runs DatabaseBackup::restore. On failure it reconnects and reports; on success
 * finishSucceeded() reconnects, upgrades the schema and reopens the lookup data.
 */
#include "tf_restore.h"

#include "backupdialoglayout.h"
#include "databasebackup.h"
#include "firebirdtools.h"
#include "gbaklocator.h"
#include "schemaupgrade.h"

#include "clocklogerror.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingscopies.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

namespace {

const QString kProgress = QStringLiteral("データベース復元中．．．");
const QString kUpgradeFailed = QStringLiteral("データベースのアップデートに失敗しました。");
const QString kDone = QStringLiteral("データベースを復元しました。");

} // namespace

TF_restore::TF_restore(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    buildUi();

    m_toolPath = GbakLocator::locate(
        m_services, messageParent(),
        {QStringLiteral("データベースを復元するためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
         QStringLiteral("リストアできません。\r\n\r\n※")});
    // Returning before disconnect() leaves the attendance connection as it was.
    if (m_toolPath.isEmpty())
        return;

    m_services.data().DM_db_m.SQLC_DB.disconnect();
    const DatabaseBackup::Attachments attachments =
        DatabaseBackup::countAttachments(m_services.data().DM_db_m.SQLC_DB);
    // Stored before the refusal is judged, so attachmentCount() has the number even when the
    // restore is refused.
    m_attachments = attachments.count;
    if (const QString refusal = DatabaseBackup::restoreRefusal(attachments); !refusal.isEmpty()) {
        m_services.interaction().warning(messageParent(), refusal);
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
    // Enabled at the end of the constructor, so each early return there leaves the command off.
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

// connect() reports failure by throwing: a ClockLogError becomes a message and false, while other
// exceptions pass to the caller.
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
    DatabaseBackup::Result result;
    repaint();
    setEnabled(false);
    {
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        result = DatabaseBackup(m_services.processRunner(), m_toolPath, m_services.data().DM_db_m.SQLC_DB)
                     .restore(chosen, m_services.serverVersion(), &FirebirdTools::keepWindowsPainted);
    }
    setEnabled(true);

    if (!result.ok) {
        // The database is as it was before: connect it again for the windows that use it.
        reconnect();
        // Comes after reconnect(), so a connection error still appears over the dialog, while the
        // restore's own failure below goes to the main window.
        accept();
        ui.error(messageParent(), result.failure);
        return;
    }
    finishSucceeded();
}

// The order matters: DB_UPDATE() asks about columns over the attendance connection, so that must
// be open first, and Master_Open() waits until the schema is known to be up to date.
void TF_restore::finishSucceeded()
{
    Interaction &ui = m_services.interaction();
    if (reconnect()) {
        if (SchemaUpgrade(m_services).DB_UPDATE())
            m_services.data().DM_db_lookup.Master_Open();
        else
            ui.error(messageParent(), kUpgradeFailed);
    }
    // Also reached when reconnecting or upgrading failed: it speaks of the restore itself, which
    // had succeeded before this method was called.
    ui.information(messageParent(), kDone);
    accept();
}
