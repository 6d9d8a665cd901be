#pragma once

#include "processrunner.h"

#include <QString>

#include <functional>

class FbConnection;

// Backup and restore of the attendance database with gbak, without any window: the backup
// dialogs and the command-line tool both run these, so the two never differ in how a backup
// is made, judged or cleaned up.
class DatabaseBackup final
{
public:
    struct Result
    {
        bool ok = false;
        // The whole message for the user when the operation failed.
        QString failure;
    };

    // gbakPath is the located tool; db names the database and the account (its attachment
    // is not used).
    DatabaseBackup(ProcessRunner &runner, const QString &gbakPath, const FbConnection &db);

    // Backs the database up into the file and waits; poll() runs while gbak works. A file
    // that gbak began to write is removed when it fails; one it never touched is kept.
    Result backup(const QString &file, const std::function<void()> &poll);
    // Starts gbak on the file and returns at once; it goes on after this program has ended.
    bool startBackup(const QString &file);

    // Attachments to the database through an attachment of its own, this one included; 0
    // when it cannot attach or ask.
    static int countAttachments(const FbConnection &db);

    // Replaces the database with the backup file. A local database is restored into a new
    // file beside it that takes the old one's place only when gbak succeeded and nobody
    // attached meanwhile, so a broken backup never costs the data. Over a server gbak's own
    // replace is used. The caller reconnects afterwards, whatever the result.
    Result restore(const QString &backupFile, const QString &serverVersion,
                   const std::function<void()> &poll);

    static const QString BackupFailed;
    static const QString RestoreFailed;
    static const QString DataKept;
    static const QString OthersAttached;

private:
    QString replaceDatabase(const QString &restored, const QString &target) const;
    static QString execError(const QString &tool, const ProcessRunner::Result &result);

    ProcessRunner &m_runner;
    QString m_gbak;
    const FbConnection &m_db;
};
