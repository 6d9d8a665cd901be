#pragma once

#include "databaseaccount.h"
#include "processrunner.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class FbConnection;

// Backup and restore of the attendance database with gbak, without any window: the backup
// dialogs and the command-line tool both run these, so the two never differ in how a backup
// is made, judged or cleaned up.
//
// Nothing the user had is given up before its replacement is known to be whole:
// - a backup is written into a new file beside the target, which takes the target's place
//   only when gbak succeeded; a failed or killed backup leaves the previous file as it was;
// - a local database is restored into a new file beside it, which takes its place only when
//   gbak succeeded and nobody attached meanwhile;
// - a database on a server, whose file cannot be reached from here, is first restored into a
//   scratch database beside it on the server ("<database>.restore-scratch"). Only when that
//   worked is the live database backed up into the user's data folder and replaced from the
//   same, now proven, backup; should that replace fail, the safety backup is restored. The
//   scratch database is dropped in every case; one a killed run left behind is replaced by
//   the next restore. Before the live database is replaced a journal beside the settings
//   names it and its safety copy, so that the next start puts the data back when this
//   process dies during the replace (RestoreJournal).
// - before a restored copy replaces anything, its definitions are compared with what this
//   version expects (MetadataCheck): a trigger, procedure, function, package or right it does
//   not know refuses the restore unless the caller's confirmation accepts the list.
// - each backup gets a SHA-256 checksum file beside it (BackupChecksum), written after the
//   backup took its place; the caller of a restore verifies it first.
class DatabaseBackup final
{
public:
    struct Result
    {
        Result() = default;
        Result(bool succeeded, QString message, bool aboutTheFile = false)
            : ok(succeeded), failure(std::move(message)), fileProblem(aboutTheFile)
        {}

        bool ok = false;
        // The whole message for the user when the operation failed.
        QString failure;
        // The failure lies with the chosen file or folder (not a regular file, cannot be
        // created), not with gbak or the database.
        bool fileProblem = false;
        // The restored copy holds definitions this version does not know (listed here) and
        // the confirmation did not accept them.
        bool unknownObjects = false;
        QStringList differences;
        // A remark for the user on a backup that was written (its checksum file could not be).
        QString note;
    };

    struct Attachments
    {
        bool counted = false;
        // This attachment included.
        int count = 0;
        // Why they could not be counted.
        QString error;
    };

    // gbakPath is the located tool; db names the database and the account (its attachment
    // is not used).
    DatabaseBackup(ProcessRunner &runner, const QString &gbakPath, const FbConnection &db);

    // Backs the database up into the file and waits; poll() runs while gbak works and may end
    // it. The file gets mode 0600: it holds every record and the administrator password.
    Result backup(const QString &file, const ProcessRunner::Poll &poll);

    // The account gbak and the checks use instead of the connection's: the PCs' user of a
    // server may not back up, restore or see the other attachments (AdministratorAccount).
    void setAccount(const DatabaseAccount &account) { m_account = account; }

    // Asked with the definitions of a restored copy that this version does not know, one a
    // line; true restores it all the same. Without one such a restore is refused.
    void setUnknownObjectsConfirmation(std::function<bool(const QStringList &)> confirmation)
    {
        m_acceptUnknown = std::move(confirmation);
    }
    // Before a backup takes the place of the previous one, gbak restores it into a scratch
    // database (removed again) when the database is at most this size; 0 (the default) never.
    void setTrialRestoreUpTo(qint64 databaseBytes) { m_trialRestoreUpTo = databaseBytes; }
    // The trial restore of a backup: an empty failure when gbak could read it whole.
    Result trialRestore(const QString &backupFile, const ProcessRunner::Poll &poll);

    // The journal of a restore onto a server (RestoreJournal); by default the one beside the
    // user's settings.
    void setJournalFile(const QString &journal) { m_journal = journal; }

    // Replaces the database with the backup file (see the class comment). The caller
    // reconnects afterwards, whatever the result.
    Result restore(const QString &backupFile, const QString &serverVersion, const ProcessRunner::Poll &poll);

    // Attachments to the database through an attachment of its own.
    static Attachments countAttachments(const FbConnection &db);
    // The same as this account: only the server's administrator sees every attachment.
    static Attachments countAttachments(const FbConnection &db, const DatabaseAccount &account);
    // Why a restore may not run with these attachments; empty when it may. A count that
    // failed refuses it: nobody can tell that no other client is working on the data.
    static QString restoreRefusal(const Attachments &attachments);

    // Removes the files a killed restore left beside a database on this computer.
    static void removeAbandonedRestores(const QString &database);
    // Where the live database of a server is saved before it is replaced.
    static QString safetyBackupFolder();
    // How long gbak may copy a database of this size before its run counts as hung: ten
    // minutes and one more for each 50 MiB, so that a stuck tool is not waited for half an
    // hour on a small database and a large one on a slow server still has time.
    static std::chrono::milliseconds timeLimitFor(qint64 databaseBytes);
    // The database's size: the file's on this computer, the server's page count otherwise;
    // -1 when it cannot be told.
    static qint64 databaseBytes(const FbConnection &db);
    // Removes what a killed backup left in a folder (the "*.clocklog-part-*" files).
    static void removeAbandonedBackups(const QString &folder);
    static const QString UnknownObjects;

    static const QString BackupFailed;
    static const QString RestoreFailed;
    static const QString DataKept;
    static const QString OthersAttached;
    static const QString CannotCount;

    // The infixes of the files written beside a target before they take its place.
    static const QString BackupInfix;
    static const QString RestoreInfix;
    // Appended to a server database's location for its scratch database.
    static const QString ScratchSuffix;

private:
    // gbak -b into the file, through a scratch file beside it.
    Result backupInto(const QString &database, const QString &file, const ProcessRunner::Poll &poll);
    ProcessRunner::Result runRestore(const QString &backupFile, const QString &database,
                                     const ProcessRunner::Poll &poll);
    // The metadata check of a restored copy; an empty failure when it may replace the data.
    Result checkRestoredCopy(const QString &copy);
    std::chrono::milliseconds toolTimeLimit();
    const DatabaseAccount &account() const;
    Result restoreLocal(const QString &backupFile, const ProcessRunner::Poll &poll);
    Result restoreOnServer(const QString &backupFile, const ProcessRunner::Poll &poll);
    static QString execError(const QString &tool, const ProcessRunner::Result &result);

    ProcessRunner &m_runner;
    QString m_gbak;
    const FbConnection &m_db;
    QString m_replaceSwitch;
    std::function<bool(const QStringList &)> m_acceptUnknown;
    QString m_journal;
    std::optional<std::chrono::milliseconds> m_timeLimit;
    qint64 m_trialRestoreUpTo = 0;
    std::optional<DatabaseAccount> m_account;
};
