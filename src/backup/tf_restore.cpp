/*
 * Replaces the database with a chosen backup, in two stages. The constructor collects what a
 * restore needs (tool path, administrator account, attachment count) and stops at the first one
 * that fails, leaving the command disabled and m_ready false. RESTORE_EXE then checks the file,
 * asks the user, and runs DatabaseBackup with that account. The attendance connection is closed by
 * the constructor and stays closed during the restore; both the failure path and finishSucceeded
 * open it again through reconnect.
 */
#include "tf_restore.h"

#include "administratoraccount.h"

#include "backupchecksum.h"
#include "backupdialoglayout.h"
#include "databasebackup.h"
#include "firebirdtools.h"
#include "gbaklocator.h"
#include "restorejournal.h"
#include "schemaupgrade.h"

#include "clocklogerror.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingscopies.h"
#include "settingsstore.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>

namespace {

const QString kProgress = QStringLiteral("データベース復元中．．．");
const QString kUpgradeFailed = QStringLiteral("データベースのアップデートに失敗しました。");
const QString kDone = QStringLiteral("データベースを復元しました。");

} // namespace

const QString TF_restore::ConfirmStart = QStringLiteral("次のバックアップからデータを復元します。");
const QString TF_restore::ChecksumDiffers = QStringLiteral(
    "バックアップファイルがバックアップしたときの内容と一致しません（チェックサムが違います）。\r\n"
    "ファイルが壊れているか、書き換えられています。\r\n\r\n");
const QString TF_restore::NoChecksum = QStringLiteral(
    "※このバックアップにはチェックサムのファイルがないため、壊れていないかを確かめられません。");
const QString TF_restore::UnknownObjectsQuestion =
    QStringLiteral("\r\n\r\nこれらの定義を含めたまま復元しますか？");

// Builds the text only and asks nothing; RESTORE_EXE passes it to confirm() with the verdict it
// already has.
QString TF_restore::confirmationText(const QString &file, BackupChecksum::Verdict verdict)
{
    const QFileInfo info(file);
    const QLocale c = QLocale::c();
    // The time gbak recorded, else the file's own.
    QDateTime made = BackupChecksum::madeAt(file);
    if (!made.isValid())
        made = info.lastModified();
    // The three values go through one arg() call, which fills all places in a single pass. With
    // chained calls, a path containing "%2" would have the date put into it.
    QString text = ConfirmStart + QStringLiteral("\r\n現在のデータはすべて消去されます。\r\n\r\n") +
                   QStringLiteral("ファイル：%1\r\n日時：%2\r\nサイズ：%3 バイト")
                       .arg(info.absoluteFilePath(), made.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                            c.toString(info.size()));
    // Only a missing checksum is mentioned here. A differing or unreadable one has had its own
    // warning before this text is shown.
    if (verdict == BackupChecksum::Verdict::Missing)
        text += QStringLiteral("\r\n\r\n") + NoChecksum;
    return text + QStringLiteral("\r\n\r\n復元してよろしいですか？");
}

TF_restore::TF_restore(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    // Creates A_RESTORE, disabled; the last lines of this constructor enable it, so the controls
    // must exist before the checks run.
    buildUi();

    m_toolPath = GbakLocator::locate(
        m_services, messageParent(),
        {QStringLiteral("データベースを復元するためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
         QStringLiteral("リストアできません。\r\n\r\n※")});
    if (m_toolPath.isEmpty())
        return;

    // Asked before the count: only the server's administrator sees the other PCs' attachments.
    m_account = AdministratorAccount::forTools(m_services, messageParent(), QStringLiteral("復元"));
    if (!m_account) {
        m_services.interaction().warning(messageParent(),
                                         AdministratorAccount::notGiven(QStringLiteral("復元")));
        return;
    }
    m_services.data().DM_db_m.SQLC_DB.disconnect();
    const DatabaseBackup::Attachments attachments =
        DatabaseBackup::countAttachments(m_services.data().DM_db_m.SQLC_DB, *m_account);
    // Kept before the refusal is tested, so attachmentCount() also tells the number when the
    // restore is refused.
    m_attachments = attachments.count;
    if (const QString refusal = DatabaseBackup::restoreRefusal(attachments); !refusal.isEmpty()) {
        m_services.interaction().warning(messageParent(), refusal);
        return;
    }
    // Reached only when every check above has passed. RESTORE_EXE can also be called directly,
    // without the action, so m_ready guards it separately.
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
    // The constructor's questions come before the dialog is shown, and the failure message comes
    // after accept() has hidden it; both therefore belong to the main window.
    return isVisible() ? static_cast<QWidget *>(this) : m_services.mainWidget();
}

bool TF_restore::reconnect()
{
    // Only ClockLogError becomes a message and a false result; any other exception passes on to
    // the caller.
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
    // Checked before anything starts: gbak restores many a damaged backup without a word.
    // Disabled meanwhile: the windows are painted while a large file is read.
    setEnabled(false);
    const BackupChecksum::Verdict verdict =
        BackupChecksum::verify(chosen, [] { FirebirdTools::keepWindowsPainted(); });
    setEnabled(true);
    // A differing or unreadable checksum costs the user two questions, this one and the general
    // one below; a missing one costs a single question with a note in it. Both questions are given
    // No as their last argument, and a refusal returns before the database is touched.
    if ((verdict == BackupChecksum::Verdict::Differs || verdict == BackupChecksum::Verdict::Unreadable) &&
        !ui.confirm(messageParent(),
                    ChecksumDiffers + QStringLiteral("それでも復元しますか？\r\n\r\n") + chosen,
                    Interaction::Icon::Warning, Interaction::No))
        return;
    if (!ui.confirm(messageParent(), confirmationText(chosen, verdict), Interaction::Icon::Confirmation,
                    Interaction::No))
        return;

    DatabaseBackup::Result result;
    repaint();
    // processEvents() delivers waiting clicks, so an enabled button could start a second restore
    // inside this one.
    setEnabled(false);
    {
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        DatabaseBackup restore(m_services.processRunner(), m_toolPath, m_services.data().DM_db_m.SQLC_DB);
        // The account is present here: m_ready is set only after the constructor has found
        // m_account filled.
        restore.setAccount(*m_account);
        restore.setJournalFile(RestoreJournal::fileBeside(m_services.store().fileName()));
        // Capturing ui by reference is sound because the restore object, and the callback with it,
        // ends with this block. The question can come up while the dialog is disabled and the
        // progress display is showing.
        restore.setUnknownObjectsConfirmation([this, &ui](const QStringList &differences) {
            return ui.confirm(messageParent(),
                              DatabaseBackup::UnknownObjects + differences.join(QStringLiteral("\r\n")) +
                                  UnknownObjectsQuestion,
                              Interaction::Icon::Warning, Interaction::No);
        });
        result = restore.restore(chosen, m_services.serverVersion(), &FirebirdTools::keepWindowsPainted);
    }
    setEnabled(true);

    if (!result.ok) {
        // The database is as it was before: connect it again for the windows that use it.
        reconnect();
        // Hides the dialog first, so the failure message is owned by the main window.
        accept();
        ui.error(messageParent(), result.failure);
        return;
    }
    finishSucceeded();
}

// Runs only after the data has been replaced, so completion is reported even if a later step
// failed; that step has then already shown its own error.
void TF_restore::finishSucceeded()
{
    Interaction &ui = m_services.interaction();
    // The order matters: the upgrade needs the connection, and the lookup tables are opened only
    // once the schema they are read from is up to date. If reconnecting fails, both steps are
    // skipped.
    if (reconnect()) {
        if (SchemaUpgrade(m_services).DB_UPDATE())
            m_services.data().DM_db_lookup.Master_Open();
        else
            ui.error(messageParent(), kUpgradeFailed);
    }
    ui.information(messageParent(), kDone);
    accept();
}
