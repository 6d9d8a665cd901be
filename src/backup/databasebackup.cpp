/*
 * Runs gbak for backups and restores and checks the outcome of each step before the next one may
 * replace anything. backup() goes straight to backupInto(), which the server restore also uses to
 * save the live data first. restore() sets the replace switch that runRestore() hands to gbak,
 * then branches by whether the database is a local file, so runRestore() depends on restore()
 * having run before it. Failures come back as a Result whose text is already complete for display.
 */
#include "databasebackup.h"

#include "firebirdtools.h"

#include "backupnames.h"
#include "clocklogerror.h"
#include "fbconnection.h"
#include "filetargets.h"
#include "schema.h"
#include "scratchfile.h"
#include "settingsdefaults.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

const QString DatabaseBackup::BackupFailed =
    QStringLiteral("データベースのバックアップに失敗しました。\r\n\r\n");
const QString DatabaseBackup::RestoreFailed = QStringLiteral("データベースの復元に失敗しました。\r\n\r\n");
// Belongs only on failures that happen before the live database is touched.
const QString DatabaseBackup::DataKept = QStringLiteral("\r\n\r\n※現在のデータはそのまま残っています。");
const QString DatabaseBackup::OthersAttached =
    QStringLiteral("他にデータベース接続者がいるのでリストアできません。");
const QString DatabaseBackup::CannotCount =
    QStringLiteral("データベースの接続者を確認できないのでリストアできません。\r\n\r\n");
const QString DatabaseBackup::BackupInfix = QStringLiteral(".clocklog-part-");
const QString DatabaseBackup::RestoreInfix = QStringLiteral(".restore-");
const QString DatabaseBackup::ScratchSuffix = QStringLiteral(".restore-scratch");

namespace {

constexpr int kPrivateFile = 0600;

const QString kStopped = QStringLiteral("処理を中断しました。");

// Whether the caller wants to stop: asked again between the steps of an operation, so that a
// request that came as a tool ended keeps the next step (replacing a file, the live
// database) from running.
bool stopRequested(const ProcessRunner::Poll &poll)
{
    // An empty poll means that nobody can ask for a stop; otherwise false is the request to stop.
    return poll && !poll();
}

// A run that must go on even when the caller wants its tools ended: putting the data back
// after a failed replace.
ProcessRunner::Poll keepRunning(const ProcessRunner::Poll &poll)
{
    // The caller's poll is still called, so whatever it does while waiting goes on, but its answer
    // is dropped. The lambda holds its own copy of poll and does not depend on the caller's
    // reference.
    return [poll] {
        if (poll)
            poll();
        return true;
    };
}

} // namespace

// The runner and the connection are kept by reference and must outlive this object. Location and
// account are read from the connection at each operation, not stored here.
DatabaseBackup::DatabaseBackup(ProcessRunner &runner, const QString &gbakPath, const FbConnection &db)
    : m_runner(runner), m_gbak(gbakPath), m_db(db)
{}

QString DatabaseBackup::execError(const QString &tool, const ProcessRunner::Result &result)
{
    // A tool that does not exist gives "Exec Error2" (ENOENT); "Exec Error0" means that the number
    // could not be told.
    return QStringLiteral("Exec Error") +
           QString::number(FirebirdTools::startErrorNumber(tool, result.errorString));
}

QString DatabaseBackup::safetyBackupFolder()
{
    return SettingsDefaults::appDataFolder() + QStringLiteral("/restore-safety");
}

DatabaseBackup::Result DatabaseBackup::backup(const QString &file, const ProcessRunner::Poll &poll)
{
    return backupInto(m_db.database(), file, poll);
}

DatabaseBackup::Result DatabaseBackup::backupInto(const QString &database, const QString &file,
                                                  const ProcessRunner::Poll &poll)
{
    // Absolute, because gbak would read a relative name that begins with "-" as a switch.
    const QString target = FileTargets::resolved(file);
    if (!FileTargets::isReplaceable(target))
        return {false, BackupFailed + FileTargets::notRegularFile(target), true};
    const QString folder = QFileInfo(target).absolutePath();
    // Done before this run creates its own scratch file, so only leftovers of earlier runs are
    // there to find.
    ScratchFile::removeAbandoned(folder, BackupInfix);
    ScratchFile scratch(target, BackupInfix, true);
    if (!scratch.isValid())
        return {false,
                BackupFailed +
                    QStringLiteral("%1 を作成できません。\r\n%2").arg(target, scratch.errorString()),
                true};

    // gbak -b takes the source first and the output second. It writes to the scratch path, so the
    // target is untouched until replaceTarget().
    const ProcessRunner::Result run = m_runner.run(
        m_gbak,
        {QStringLiteral("-b"), QStringLiteral("-user"), m_db.account().user, database, scratch.path()},
        FirebirdTools::environment(m_db.account()), FirebirdTools::GbakTimeLimit, poll);
    if (!run.started)
        return {false, execError(m_gbak, run)};
    if (!FirebirdTools::succeeded(run))
        return {false, BackupFailed + FirebirdTools::messageOf(run)};
    // Exit status 0 alone is not enough: without this test an empty file would take the place of
    // the previous backup.
    if (QFileInfo(scratch.path()).size() == 0)
        return {false,
                BackupFailed + QStringLiteral("gbak がバックアップファイルに何も書き込みませんでした。")};
    if (stopRequested(poll))
        return {false, BackupFailed + kStopped};
    // Looked at again: the target may have been replaced while gbak ran.
    if (!FileTargets::isReplaceable(target))
        return {false, BackupFailed + FileTargets::notRegularFile(target), true};
    if (!scratch.replaceTarget(kPrivateFile))
        return {false,
                BackupFailed +
                    QStringLiteral("%1 に書き込めません。\r\n%2").arg(target, scratch.errorString()),
                true};
    return {true, {}};
}

DatabaseBackup::Attachments DatabaseBackup::countAttachments(const FbConnection &db)
{
    // A separate connection does the counting, so the state of the one passed in does not matter
    // and is not changed.
    FbConnection probe(QStringLiteral("RESTORE_CHECK"));
    probe.setDatabase(db.database());
    probe.setAccount(db.account());
    Attachments result;
    try {
        probe.connect();
        result.count = int(probe.attachedUsers().size());
        // Set last: if connect() or attachedUsers() throws, counted stays false and
        // restoreRefusal() refuses instead of believing a count of 0.
        result.counted = true;
    } catch (const ClockLogError &error) {
        result.error = error.message();
    }
    // Reached after an error too, since the catch block falls through to it.
    probe.disconnect();
    return result;
}

QString DatabaseBackup::restoreRefusal(const Attachments &attachments)
{
    if (!attachments.counted)
        return CannotCount + attachments.error;
    // The probe counts itself, so 1 means that nobody else is there and 2 means one other client.
    // A connection this program still holds open would count as another client as well.
    if (attachments.count > 1)
        return OthersAttached;
    return {};
}

void DatabaseBackup::removeAbandonedRestores(const QString &database)
{
    // A database on a server has no folder here in which leftovers could lie.
    if (!Schema::isLocalPath(database))
        return;
    const QFileInfo target(FileTargets::resolved(database));
    ScratchFile::removeAbandoned(target.absolutePath(), RestoreInfix, target.fileName());
}

ProcessRunner::Result DatabaseBackup::runRestore(const QString &backupFile, const QString &database,
                                                 const ProcessRunner::Poll &poll)
{
    // Serves scratch and live targets alike; only the last argument decides what gbak overwrites.
    // The -p switch creates the database with a page size of 8192 bytes, whatever the backed-up
    // one had.
    return m_runner.run(m_gbak,
                        {m_replaceSwitch, QStringLiteral("-p"), QStringLiteral("8192"),
                         QStringLiteral("-user"), m_db.account().user, backupFile, database},
                        FirebirdTools::environment(m_db.account()), FirebirdTools::GbakTimeLimit, poll);
}

DatabaseBackup::Result DatabaseBackup::restore(const QString &chosen, const QString &serverVersion,
                                               const ProcessRunner::Poll &poll)
{
    // Must be set before either branch, because both reach runRestore(), which reads it.
    m_replaceSwitch = BackupNames::restoreReplaceSwitch(serverVersion);
    // Absolute for the same reason as in backupInto(): a file "-v.gbk" reaches gbak as
    // "/folder/-v.gbk" and is not read as a switch.
    const QString backupFile = QFileInfo(chosen).absoluteFilePath();
    return Schema::isLocalPath(m_db.database()) ? restoreLocal(backupFile, poll)
                                                : restoreOnServer(backupFile, poll);
}

DatabaseBackup::Result DatabaseBackup::restoreLocal(const QString &backupFile,
                                                    const ProcessRunner::Poll &poll)
{
    // The real file, so that a database reached through a link is replaced where it lies.
    const QString target = FileTargets::resolved(m_db.database());
    removeAbandonedRestores(target);
    // No lock of its own: gbak's engine locks the file while it restores into it.
    ScratchFile scratch(target, RestoreInfix, false);
    // fileProblem stays false here: the trouble lies beside the database, not with the backup file
    // that the user chose.
    if (!scratch.isValid())
        return {false, RestoreFailed + scratch.errorString() + DataKept};

    // Until replaceTarget() below, gbak works only on the scratch file, which is why the failures
    // after this run can add DataKept.
    const ProcessRunner::Result run = runRestore(backupFile, scratch.path(), poll);
    if (!run.started)
        return {false, execError(m_gbak, run)};
    if (!FirebirdTools::succeeded(run))
        return {false, RestoreFailed + FirebirdTools::messageOf(run) + DataKept};
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};
    // Another client may have attached while gbak ran; replacing the file under it would
    // cut it off from the data it then writes.
    if (const QString refusal = restoreRefusal(countAttachments(m_db)); !refusal.isEmpty())
        return {false, RestoreFailed + refusal + DataKept};
    if (!scratch.replaceTarget())
        return {false, RestoreFailed + scratch.errorString() + DataKept};
    return {true, {}};
}

DatabaseBackup::Result DatabaseBackup::restoreOnServer(const QString &backupFile,
                                                       const ProcessRunner::Poll &poll)
{
    const QString live = m_db.database();
    // The suffix goes after the whole location, so "host:/data/a.fdb" gives
    // "host:/data/a.fdb.restore-scratch", on the same server and in the same folder.
    const QString scratch = live + ScratchSuffix;
    // dropScratch is called once by hand and again by the scope guard; the flag turns the second
    // call into nothing. It is set before the attempt, so a drop that failed is not tried twice.
    bool scratchDropped = false;
    auto dropScratch = [&] {
        if (scratchDropped)
            return;
        scratchDropped = true;
        try {
            FbConnection::dropDatabase(scratch, m_db.account());
        } catch (const ClockLogError &) {
            // Nothing there (gbak could not create it) or out of reach: the next restore
            // replaces it.
        }
    };
    // Covers the early returns below, where a failed trial may have left a partly filled scratch
    // database.
    const auto dropAtEnd = qScopeGuard(dropScratch);

    // The replace switch also replaces a scratch database a killed restore left behind.
    const ProcessRunner::Result trial = runRestore(backupFile, scratch, poll);
    if (!trial.started)
        return {false, execError(m_gbak, trial)};
    if (!FirebirdTools::succeeded(trial))
        return {false, RestoreFailed + FirebirdTools::messageOf(trial) + DataKept};
    // The trial only proves that the backup can be restored; the real replace reads the backup
    // file again. Dropping the copy here means it need not stay on the server during the steps
    // that follow.
    dropScratch();
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};

    // Counted after the trial, because clients may have attached while it ran.
    if (const QString refusal = restoreRefusal(countAttachments(m_db)); !refusal.isEmpty())
        return {false, RestoreFailed + refusal + DataKept};

    if (!FileTargets::makePrivatePath(safetyBackupFolder()))
        return {false, RestoreFailed +
                           QStringLiteral("フォルダ %1 を作成できません。").arg(safetyBackupFolder()) +
                           DataKept};
    // The time in the name keeps the safety files of separate restores apart. This method does not
    // delete them, not even after a successful restore.
    const QString safety = safetyBackupFolder() +
                           QStringLiteral("/before-restore-%1.gbk")
                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    // Goes through the same checks as a backup the user asks for, so an empty or failed one ends
    // the restore while the live database is still whole.
    const Result saved = backupInto(live, safety, poll);
    if (!saved.ok)
        return {false, RestoreFailed +
                           QStringLiteral("復元前のデータをバックアップできませんでした。\r\n\r\n") +
                           saved.failure + DataKept};
    // Last point at which a stop leaves the live database untouched.
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};

    // The caller's poll still applies: a stop during this run counts as a failed run and leads to
    // putting the saved data back.
    const ProcessRunner::Result replace = runRestore(backupFile, live, poll);
    if (FirebirdTools::succeeded(replace))
        return {true, {}};
    // A tool that never started has no output to quote, so the start error is reported instead.
    const QString why = replace.started ? FirebirdTools::messageOf(replace) : execError(m_gbak, replace);

    // gbak may have dropped or half filled the live database: put the saved data back.
    const ProcessRunner::Result back = runRestore(safety, live, keepRunning(poll));
    // Still reported as a failure, since the chosen backup is not in place. The text differs from
    // DataKept because the live database was rebuilt from the safety file.
    if (FirebirdTools::succeeded(back))
        return {false, RestoreFailed + why + QStringLiteral("\r\n\r\n※復元前のデータに戻しました。")};
    // The safety file may now be the only whole copy of the data, so its path ends the message.
    return {false, RestoreFailed + why +
                       QStringLiteral("\r\n\r\n復元前のデータに戻すこともできませんでした。\r\n\r\n") +
                       (back.started ? FirebirdTools::messageOf(back) : execError(m_gbak, back)) +
                       QStringLiteral("\r\n\r\n※復元前のデータは次のファイルに残っています。\r\n") + safety};
}
