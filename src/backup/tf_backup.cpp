/*
 * Runs gbak to write the database into a backup file, on the user's command or automatically. The
 * constructor builds the controls and then settles the tool path once; m_ready records whether
 * there is one, and both commands test it before anything else. The manual command asks for a file
 * and drives DatabaseBackup itself with the dialog disabled, while the automatic one leaves the
 * work to ExitBackup and only decides how its outcome is reported. The owner window of a message
 * is chosen when it is shown, from whether the dialog is visible then.
 */
#include "tf_backup.h"

#include "autobackup.h"
#include "backupdialoglayout.h"
#include "backupfailurelog.h"
#include "databasebackup.h"
#include "exitbackup.h"
#include "firebirdtools.h"
#include "gbaklocator.h"

#include "backupnames.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingscopies.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

const QString kProgress = QStringLiteral("データベースバックアップ中．．．");
const QString kDone = QStringLiteral("データベースのバックアップが完了しました。");
} // namespace

TF_backup::TF_backup(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    // Must run first: the tool label below is added through layout(), which is null until the
    // controls have been laid out.
    buildUi();

    m_toolPath = GbakLocator::locate(
        m_services, messageParent(),
        {QStringLiteral(
             "データベースをバックアップするためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
         QStringLiteral("バックアップできません。\r\n\r\n※")});
    m_ready = !m_toolPath.isEmpty();
    // L_TOOL stays null when no path was found, so code that reads it has to allow for that.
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
    // An empty name means the user cancelled. Nothing is disabled or started yet, so there is
    // nothing to undo.
    if (chosen.isEmpty())
        return;
    const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    DatabaseBackup::Result result;
    repaint();
    // processEvents() below delivers waiting clicks, so an enabled button could start a second
    // backup inside this one.
    setEnabled(false);
    {
        // The block ends the progress display before any result message appears.
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        result = DatabaseBackup(m_services.processRunner(), m_toolPath, db)
                     .backup(chosen, &FirebirdTools::keepWindowsPainted);
    }
    setEnabled(true);
    if (!result.ok) {
        // Closed before the message, so messageParent() returns the main window instead of a
        // hidden dialog. On success the order is reversed and the dialog owns the message.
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
            reportAutomaticFailure(AutoBackup::NoToolText);
        return false;
    }
    const AutoBackup::Result result = ExitBackup::backUp(m_services, m_toolPath);
    // A cancelled backup returns false without a report, since the user chose it; any other
    // unwritten outcome returns false and passes its message on.
    if (!result.written() && result.outcome != AutoBackup::Outcome::Cancelled)
        reportAutomaticFailure(result.message);
    return result.written();
}

void TF_backup::reportAutomaticFailure(const QString &text)
{
    if (m_services.interaction().unattended())
        BackupFailureLog::record(text);
    else
        m_services.interaction().error(messageParent(), text);
}
