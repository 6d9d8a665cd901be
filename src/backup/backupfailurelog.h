#pragma once

#include <QString>

// Failures of the automatic backup that happened while nobody could see a message (the
// program ended on a logout or a termination signal). They are kept in a file in the user's
// data folder and shown at the next start, so that a user never goes on believing in
// backups that were not written.
namespace BackupFailureLog {

// "<data folder>/backup-failures.log"
QString path();
// Adds the failure with the time it happened.
void record(const QString &text);
// What was recorded since it was last taken, empty when nothing; the log is emptied.
QString take();

} // namespace BackupFailureLog
