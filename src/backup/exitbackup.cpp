#include "exitbackup.h"

#include "autobackup.h"
#include "backupfailurelog.h"
#include "firebirdtools.h"

#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"

#include <QCoreApplication>

namespace {

const QString kProgress = QStringLiteral("データベースバックアップ中．．．");
const QString kLastExitFailed = QStringLiteral("前回の終了時の自動バックアップに失敗していました。\r\n\r\n");

} // namespace

namespace ExitBackup {

bool run(MainServices &services)
{
    const FbConnection &db = services.data().DM_db_m.SQLC_DB;
    if (!db.isConnected())
        return false;
    QString problem;
    const QString tool = AutoBackup::findTool(services.store(), &problem);
    if (tool.isEmpty()) {
        // Picking the tool is for the backup dialog; the next start says that it is missing.
        BackupFailureLog::record(
            problem +
            QStringLiteral("\r\n（gbak の場所は［処理］の［データのバックアップ］で指定できます。）"));
        return false;
    }
    const AutoBackup::Result result = backUp(services, tool);
    if (result.written() || result.outcome == AutoBackup::Outcome::Cancelled)
        return result.written();
    Interaction &ui = services.interaction();
    if (ui.unattended())
        BackupFailureLog::record(result.message);
    else
        ui.error(services.mainWidget(), result.message);
    return false;
}

AutoBackup::Result backUp(MainServices &services, const QString &tool)
{
    AutoBackup backup(services.store(), services.settings(), services.processRunner(),
                      services.data().DM_db_m.SQLC_DB);
    if (std::optional<AutoBackup::Result> refused = backup.refusal(tool))
        return *refused;
    // Waited for, so that a failure is known: the ring moves on only over a written backup.
    ProgressGuard progress(services, kProgress);
    // A gbak stuck on a lock would otherwise hold the exit until its time limit.
    services.offerProgressCancel();
    QCoreApplication::processEvents();
    return backup.run(tool, [&services] {
        FirebirdTools::keepWindowsPainted();
        return !services.progressCancelled();
    });
}

void showFailuresOfLastExit(MainServices &services)
{
    const QString recorded = BackupFailureLog::take();
    if (recorded.isEmpty())
        return;
    services.interaction().error(services.mainWidget(), kLastExitFailed + recorded);
}

} // namespace ExitBackup
