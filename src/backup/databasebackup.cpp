/*
 * Runs gbak for backups and restores, and lets its output take the place of existing data only
 * after checks. backup() writes a scratch file, examines it and swaps it in. restore() goes by the
 * database's location: a local file is restored beside the live one and swapped, while a server's
 * database first gets a trial restore, a safety backup and a journal entry. restore() sets the
 * replace switch that runRestore() needs, so runRestore() must not be called before it. The runs
 * share the account and the time limit held in the object.
 */
#include "databasebackup.h"

#include "backupchecksum.h"
#include "firebirdtools.h"
#include "restorejournal.h"

#include "backupnames.h"
#include "clocklogerror.h"
#include "fbconnection.h"
#include "fberror.h"
#include "filetargets.h"
#include "metadatacheck.h"
#include "schema.h"
#include "scratchfile.h"
#include "settingsdefaults.h"
#include "settingsstore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

const QString DatabaseBackup::BackupFailed =
    QStringLiteral("データベースのバックアップに失敗しました。\r\n\r\n");
const QString DatabaseBackup::RestoreFailed = QStringLiteral("データベースの復元に失敗しました。\r\n\r\n");
// Added only to failures found before the live database is touched; once gbak has started to
// replace it, this sentence could be untrue.
const QString DatabaseBackup::DataKept = QStringLiteral("\r\n\r\n※現在のデータはそのまま残っています。");
const QString DatabaseBackup::OthersAttached =
    QStringLiteral("他にデータベース接続者がいるのでリストアできません。");
const QString DatabaseBackup::CannotCount =
    QStringLiteral("データベースの接続者を確認できないのでリストアできません。\r\n\r\n");
// The checksum writer uses the same text for its scratch files, so a search for leftovers by this
// infix covers both kinds.
const QString DatabaseBackup::BackupInfix = QStringLiteral(".clocklog-part-");
const QString DatabaseBackup::RestoreInfix = QStringLiteral(".restore-");
const QString DatabaseBackup::ScratchSuffix = QStringLiteral(".restore-scratch");
const QString DatabaseBackup::UnknownObjects =
    QStringLiteral("復元するバックアップに、このバージョンのクロックログが知らないデータベースの定義が"
                   "あります。\r\n知らないトリガーなどは打刻や履歴を書き換えることがあるため、復元しません"
                   "でした。\r\n\r\n");

namespace {

constexpr int kPrivateFile = 0600;

const QString kStopped = QStringLiteral("処理を中断しました。");

// Whether the caller wants to stop: asked again between the steps of an operation, so that a
// request that came as a tool ended keeps the next step (replacing a file, the live
// database) from running.
bool stopRequested(const ProcessRunner::Poll &poll)
{
    // An empty poll means that nobody can ask for a stop.
    return poll && !poll();
}

// A run that must go on even when the caller wants its tools ended: putting the data back
// after a failed replace.
ProcessRunner::Poll keepRunning(const ProcessRunner::Poll &poll)
{
    // The caller's poll is still called, so its work during a run goes on, but its answer is
    // dropped. It is captured by value because the returned function outlives this call.
    return [poll] {
        if (poll)
            poll();
        return true;
    };
}

} // namespace

DatabaseBackup::DatabaseBackup(ProcessRunner &runner, const QString &gbakPath, const FbConnection &db)
    : m_runner(runner), m_gbak(gbakPath), m_db(db)
{}

std::chrono::milliseconds DatabaseBackup::timeLimitFor(qint64 databaseBytes)
{
    using namespace std::chrono;
    constexpr qint64 step = 50LL * 1024 * 1024;
    // An unknown size gets the old fixed limit.
    if (databaseBytes < 0)
        return FirebirdTools::GbakTimeLimit;
    // Ten minutes plus one for each full 50 MiB: the division drops the rest, so 40 MiB gives 10
    // minutes and 120 MiB gives 12.
    return minutes(10) + minutes(databaseBytes / step);
}

// Gives the size in bytes, or -1 when it cannot be found out. A local database is measured by its
// file; a server's file is out of reach, so its page count is multiplied by its page size, for
// example 10,000 pages of 8192 bytes make 81,920,000. Callers must treat -1 as unknown, not as
// small.
qint64 DatabaseBackup::databaseBytes(const FbConnection &db)
{
    if (Schema::isLocalPath(db.database())) {
        const QFileInfo file(FileTargets::resolved(db.database()));
        return file.exists() ? file.size() : -1;
    }
    FbConnection probe(QStringLiteral("BACKUP_SIZE"));
    probe.setDatabase(db.database());
    // This is the connection's own account, not one set for the tools, so measuring works without
    // the administrator's password.
    probe.setAccount(db.account());
    qint64 bytes = -1;
    try {
        probe.connect();
        bytes = probe
                    .query(QStringLiteral(
                        "SELECT CAST(MON$PAGES AS BIGINT) * MON$PAGE_SIZE AS B FROM MON$DATABASE"))
                    .firstValue(QStringLiteral("B"))
                    .toLongLong();
    } catch (const ClockLogError &) {
        bytes = -1;
    }
    // Outside the try block, so that it runs after a failed connect or query too.
    probe.disconnect();
    return bytes;
}

const DatabaseAccount &DatabaseBackup::account() const
{
    return m_account ? *m_account : m_db.account();
}

std::chrono::milliseconds DatabaseBackup::toolTimeLimit()
{
    // Measured once and kept for the object's later runs. In restoreOnServer() this means the
    // put-back does not have to measure a live database that may be half replaced.
    if (!m_timeLimit)
        m_timeLimit = timeLimitFor(databaseBytes(m_db));
    return *m_timeLimit;
}

void DatabaseBackup::removeAbandonedBackups(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        ScratchFile::removeAbandoned(folder, BackupInfix);
}

QString DatabaseBackup::execError(const QString &tool, const ProcessRunner::Result &result)
{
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
    // The third value of a failure is set where the target file or its folder is the trouble, and
    // left at its default where gbak or what it wrote failed.
    if (!FileTargets::isReplaceable(target))
        return {false, BackupFailed + FileTargets::notRegularFile(target), true};
    const QString folder = QFileInfo(target).absolutePath();
    // Leftovers of backups that were killed go first, before the new one takes up space in the
    // same folder.
    ScratchFile::removeAbandoned(folder, BackupInfix);
    // gbak writes here and not into the target, so the previous backup stays whole on each return
    // before replaceTarget().
    ScratchFile scratch(target, BackupInfix, true);
    if (!scratch.isValid())
        return {false,
                BackupFailed +
                    QStringLiteral("%1 を作成できません。\r\n%2").arg(target, scratch.errorString()),
                true};

    // The password travels in the environment; the argument list, which other processes may be
    // able to see, names only the user.
    const ProcessRunner::Result run = m_runner.run(
        m_gbak, {QStringLiteral("-b"), QStringLiteral("-user"), account().user, database, scratch.path()},
        FirebirdTools::environment(account()), toolTimeLimit(), poll);
    if (!run.started)
        return {false, execError(m_gbak, run)};
    if (!FirebirdTools::succeeded(run))
        return {false, BackupFailed + FirebirdTools::messageOf(run)};
    // looksComplete() would reject an empty file as well, but with a message about the format;
    // this one says that gbak wrote nothing.
    if (QFileInfo(scratch.path()).size() == 0)
        return {false,
                BackupFailed + QStringLiteral("gbak がバックアップファイルに何も書き込みませんでした。")};
    // gbak said it succeeded; a backup that ends early all the same (a full or failing disk)
    // must not take the place of the previous one.
    if (QString problem; !BackupChecksum::looksComplete(scratch.path(), &problem))
        return {false, BackupFailed + problem};
    // A limit of 0 turns the trial off. An unknown size (-1) skips it too, since the time it would
    // take cannot be judged. With a limit of 64 MiB, a database of 11 MiB or of exactly 64 MiB is
    // tried and one of 65 MiB is not.
    if (m_trialRestoreUpTo > 0) {
        const qint64 bytes = databaseBytes(m_db);
        if (bytes >= 0 && bytes <= m_trialRestoreUpTo) {
            if (Result trial = trialRestore(scratch.path(), poll); !trial.ok)
                return {false, BackupFailed + trial.failure};
        }
    }
    // The last point at which a stop takes effect: hashing and replacing then run to their end
    // without asking the poll.
    if (stopRequested(poll))
        return {false, BackupFailed + kStopped};
    // Taken from the scratch file, so the checksum describes the very content that passed the
    // checks, and the slow reading is over before the old backup is touched.
    const QByteArray digest = BackupChecksum::ofFile(scratch.path());
    // Looked at again: the target may have been replaced while gbak ran.
    if (!FileTargets::isReplaceable(target))
        return {false, BackupFailed + FileTargets::notRegularFile(target), true};
    // The old checksum goes first: should this process die between the two steps, the new
    // backup is one without a checksum, never one with a checksum that does not match.
    BackupChecksum::remove(target);
    if (!scratch.replaceTarget(kPrivateFile))
        return {false,
                BackupFailed +
                    QStringLiteral("%1 に書き込めません。\r\n%2").arg(target, scratch.errorString()),
                true};
    // From here the backup counts as made. A checksum file that could not be written only adds a
    // note and does not turn the result into a failure.
    Result written{true, {}};
    if (QString why; digest.isEmpty() || !BackupChecksum::write(target, digest, &why))
        written.note = QStringLiteral("チェックサムファイル %1 を書き込めませんでした。\r\n%2")
                           .arg(BackupChecksum::fileFor(target), why);
    return written;
}

DatabaseBackup::Attachments DatabaseBackup::countAttachments(const FbConnection &db)
{
    return countAttachments(db, db.account());
}

// Opens a short connection of its own to count. When that fails, `counted` stays false and the
// count of 0 means nothing, so callers must look at `counted` first, as restoreRefusal() does.
DatabaseBackup::Attachments DatabaseBackup::countAttachments(const FbConnection &db,
                                                             const DatabaseAccount &account)
{
    FbConnection probe(QStringLiteral("RESTORE_CHECK"));
    probe.setDatabase(db.database());
    probe.setAccount(account);
    Attachments result;
    try {
        probe.connect();
        result.count = int(probe.attachedUsers().size());
        result.counted = true;
    } catch (const ClockLogError &error) {
        result.error = error.message();
    }
    probe.disconnect();
    return result;
}

QString DatabaseBackup::restoreRefusal(const Attachments &attachments)
{
    // Not knowing counts as a refusal. Otherwise a count of 0 or 1 passes and 2 or more refuses;
    // an empty text means that the restore may go on.
    if (!attachments.counted)
        return CannotCount + attachments.error;
    if (attachments.count > 1)
        return OthersAttached;
    return {};
}

void DatabaseBackup::removeAbandonedRestores(const QString &database)
{
    // Only a local database has its scratch files in a folder this process can search. On a server
    // the scratch database has a fixed name and the next restore overwrites it.
    if (!Schema::isLocalPath(database))
        return;
    const QFileInfo target(FileTargets::resolved(database));
    ScratchFile::removeAbandoned(target.absolutePath(), RestoreInfix, target.fileName());
}

ProcessRunner::Result DatabaseBackup::runRestore(const QString &backupFile, const QString &database,
                                                 const ProcessRunner::Poll &poll)
{
    // The restored database gets pages of 8192 bytes, whatever page size the backed-up one had.
    return m_runner.run(m_gbak,
                        {m_replaceSwitch, QStringLiteral("-p"), QStringLiteral("8192"),
                         QStringLiteral("-user"), account().user, backupFile, database},
                        FirebirdTools::environment(account()), toolTimeLimit(), poll);
}

DatabaseBackup::Result DatabaseBackup::trialRestore(const QString &backupFile,
                                                    const ProcessRunner::Poll &poll)
{
    // In the user's own data folder: the scratch database holds every record.
    const QString folder = SettingsDefaults::appDataFolder();
    if (!FileTargets::makePrivatePath(folder))
        return {false, QStringLiteral("フォルダ %1 を作成できません。").arg(folder)};
    const QString scratch = folder + QStringLiteral("/backup-check.fdb");
    // gbak's -c creates a database and refuses one that exists, so a file left by a killed trial
    // would make each later trial fail. The replace switch is no help here, because a plain
    // backup() runs without restore() having set it.
    QFile::remove(scratch);
    const ProcessRunner::Result run = m_runner.run(
        m_gbak, {QStringLiteral("-c"), QStringLiteral("-user"), account().user, backupFile, scratch},
        FirebirdTools::environment(account()), toolTimeLimit(), poll);
    // Removed before the result is looked at, so that no return leaves a full copy of the records
    // behind.
    QFile::remove(scratch);
    if (!run.started)
        return {false, execError(m_gbak, run)};
    if (!FirebirdTools::succeeded(run))
        return {false, QStringLiteral("書き込んだバックアップを試しに復元できませんでした。\r\n") +
                           FirebirdTools::messageOf(run)};
    return {true, {}};
}

// Compares the definitions in the restored copy before it may replace anything. A comparison that
// fails is treated like a refusal, because unknown definitions could then go unnoticed.
DatabaseBackup::Result DatabaseBackup::checkRestoredCopy(const QString &copy)
{
    QStringList differences;
    try {
        differences = MetadataCheck::differences(copy, account());
    } catch (const ClockLogError &error) {
        return {false, RestoreFailed +
                           QStringLiteral("復元したデータベースの定義を確認できませんでした。\r\n") +
                           error.message() + DataKept};
    }
    // m_acceptUnknown is asked only when there are differences, and without such a callback they
    // refuse the restore.
    if (differences.isEmpty() || (m_acceptUnknown && m_acceptUnknown(differences)))
        return {true, {}};
    Result refused{false,
                   RestoreFailed + UnknownObjects + differences.join(QStringLiteral("\r\n")) + DataKept};
    // The flag and the list let the caller tell this refusal from other failures and show the
    // differences without taking the message apart.
    refused.unknownObjects = true;
    refused.differences = differences;
    return refused;
}

DatabaseBackup::Result DatabaseBackup::restore(const QString &chosen, const QString &serverVersion,
                                               const ProcessRunner::Poll &poll)
{
    // Has to come before both branches, as each of them calls runRestore().
    m_replaceSwitch = BackupNames::restoreReplaceSwitch(serverVersion);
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
    if (!scratch.isValid())
        return {false, RestoreFailed + scratch.errorString() + DataKept};

    const ProcessRunner::Result run = runRestore(backupFile, scratch.path(), poll);
    if (!run.started)
        return {false, execError(m_gbak, run)};
    if (!FirebirdTools::succeeded(run))
        return {false, RestoreFailed + FirebirdTools::messageOf(run) + DataKept};
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};
    if (Result checked = checkRestoredCopy(scratch.path()); !checked.ok)
        return checked;
    // Another client may have attached while gbak ran; replacing the file under it would
    // cut it off from the data it then writes.
    if (const QString refusal = restoreRefusal(countAttachments(m_db, account())); !refusal.isEmpty())
        return {false, RestoreFailed + refusal + DataKept};
    // What can refuse has run by now, with the count of attachments last, so that a client has
    // little time left to attach before the swap.
    if (!scratch.replaceTarget())
        return {false, RestoreFailed + scratch.errorString() + DataKept};
    return {true, {}};
}

// The server's file cannot be swapped from here, so the backup is restored twice: into a scratch
// database, to prove that gbak can read it and that its definitions are acceptable, and then over
// the live one. Each return before the second restore leaves the live data as it was.
DatabaseBackup::Result DatabaseBackup::restoreOnServer(const QString &backupFile,
                                                       const ProcessRunner::Poll &poll)
{
    const QString live = m_db.database();
    // The suffix goes behind the whole name, server part included: "host:/data/a.fdb" becomes
    // "host:/data/a.fdb.restore-scratch", on the same server and in the same folder.
    const QString scratch = live + ScratchSuffix;
    bool scratchDropped = false;
    auto dropScratch = [&] {
        // Called once by hand and again by the scope guard; the flag turns the second call into
        // nothing.
        if (scratchDropped)
            return;
        scratchDropped = true;
        try {
            FbConnection::dropDatabase(scratch, account());
        } catch (const ClockLogError &) {
            // Nothing there (gbak could not create it) or out of reach: the next restore
            // replaces it.
        }
    };
    // Covers the early returns, where the scratch database may exist in part or in full.
    const auto dropAtEnd = qScopeGuard(dropScratch);

    // The replace switch also replaces a scratch database a killed restore left behind.
    const ProcessRunner::Result trial = runRestore(backupFile, scratch, poll);
    if (!trial.started)
        return {false, execError(m_gbak, trial)};
    if (!FirebirdTools::succeeded(trial))
        return {false, RestoreFailed + FirebirdTools::messageOf(trial) + DataKept};
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};
    if (Result checked = checkRestoredCopy(scratch); !checked.ok)
        return checked;
    // Dropped now and not at the end, so that the server need not hold a second copy while the
    // safety backup and the real restore run.
    dropScratch();
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};

    if (const QString refusal = restoreRefusal(countAttachments(m_db, account())); !refusal.isEmpty())
        return {false, RestoreFailed + refusal + DataKept};

    if (!FileTargets::makePrivatePath(safetyBackupFolder()))
        return {false, RestoreFailed +
                           QStringLiteral("フォルダ %1 を作成できません。").arg(safetyBackupFolder()) +
                           DataKept};
    // The time in the name gives each restore its own safety copy, such as
    // before-restore-20270102-002618.gbk, and sorting by name sorts by age.
    const QString safety = safetyBackupFolder() +
                           QStringLiteral("/before-restore-%1.gbk")
                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    // Goes through the same checks as an ordinary backup, so a safety copy that is empty or cut
    // short ends the restore while the live data is still whole.
    const Result saved = backupInto(live, safety, poll);
    if (!saved.ok)
        return {false, RestoreFailed +
                           QStringLiteral("復元前のデータをバックアップできませんでした。\r\n\r\n") +
                           saved.failure + DataKept};
    // The last stop without consequences. One that ends the next gbak run leads to the put-back of
    // the safety copy.
    if (stopRequested(poll))
        return {false, RestoreFailed + kStopped + DataKept};

    // From here on the live database may be half replaced: should this process die, the next
    // start finds the journal and puts the safety copy back.
    const QString journal =
        m_journal.isEmpty() ? RestoreJournal::fileBeside(SettingsStore().fileName()) : m_journal;
    RestoreJournal::Entry entry{live, backupFile, safety, RestoreJournal::Step::Replacing,
                                QDateTime::currentDateTime()};
    // Without a journal on disk nothing would tell the next start that the live database may be
    // half replaced, so the restore does not begin.
    if (!RestoreJournal::write(journal, entry))
        return {false,
                RestoreFailed + QStringLiteral("復元の記録 %1 を書き込めません。").arg(journal) + DataKept};
    const ProcessRunner::Result replace = runRestore(backupFile, live, poll);
    // No stop is asked for after a success: the live database is whole again, and the restore
    // stands.
    if (FirebirdTools::succeeded(replace)) {
        // Recorded before the journal is removed. Should the removal fail, an entry still at
        // Replacing would call for putting the old data back over a restore that had succeeded.
        entry.step = RestoreJournal::Step::Replaced;
        RestoreJournal::write(journal, entry);
        RestoreJournal::remove(journal);
        // Old safety copies are pruned only when the live database is whole, here and after a
        // successful put-back. If both runs fail nothing is pruned, since the safety copy may be
        // the only complete data left.
        RestoreJournal::pruneSafetyCopies(safetyBackupFolder());
        return {true, {}};
    }
    const QString why = replace.started ? FirebirdTools::messageOf(replace) : execError(m_gbak, replace);

    // gbak may have dropped or half filled the live database: put the saved data back.
    const ProcessRunner::Result back = runRestore(safety, live, keepRunning(poll));
    // Still reported as a failure, as the chosen backup was not restored; `why` holds the reason
    // from the first run, not from this one.
    if (FirebirdTools::succeeded(back)) {
        RestoreJournal::remove(journal);
        RestoreJournal::pruneSafetyCopies(safetyBackupFolder());
        return {false, RestoreFailed + why + QStringLiteral("\r\n\r\n※復元前のデータに戻しました。")};
    }
    // The journal stays: the next start tries the put-back again.
    return {false, RestoreFailed + why +
                       QStringLiteral("\r\n\r\n復元前のデータに戻すこともできませんでした。\r\n\r\n") +
                       (back.started ? FirebirdTools::messageOf(back) : execError(m_gbak, back)) +
                       QStringLiteral("\r\n\r\n※復元前のデータは次のファイルに残っています。\r\n") + safety};
}
