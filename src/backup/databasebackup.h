#pragma once

#include "processrunner.h"

#include <QString>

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
//   the next restore.
class DatabaseBackup final
{
public:
    struct Result
    {
        bool ok = false;
        // The whole message for the user when the operation failed.
        QString failure;
        // The failure lies with the chosen file or folder (not a regular file, cannot be
        // created), not with gbak or the database.
        bool fileProblem = false;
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

    // Replaces the database with the backup file (see the class comment). The caller
    // reconnects afterwards, whatever the result.
    Result restore(const QString &backupFile, const QString &serverVersion, const ProcessRunner::Poll &poll);

    // Attachments to the database through an attachment of its own.
    static Attachments countAttachments(const FbConnection &db);
    // Why a restore may not run with these attachments; empty when it may. A count that
    // failed refuses it: nobody can tell that no other client is working on the data.
    static QString restoreRefusal(const Attachments &attachments);

    // Removes the files a killed restore left beside a database on this computer.
    static void removeAbandonedRestores(const QString &database);
    // Where the live database of a server is saved before it is replaced.
    static QString safetyBackupFolder();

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
    Result restoreLocal(const QString &backupFile, const ProcessRunner::Poll &poll);
    Result restoreOnServer(const QString &backupFile, const ProcessRunner::Poll &poll);
    static QString execError(const QString &tool, const ProcessRunner::Result &result);

    ProcessRunner &m_runner;
    QString m_gbak;
    const FbConnection &m_db;
    QString m_replaceSwitch;
};
