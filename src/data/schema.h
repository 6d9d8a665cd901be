#pragma once

#include "databaseaccount.h"

#include <QString>
#include <QStringList>

// Data definition of new, empty databases. An installation normally receives its database
// files ready made; on this platform the program makes them itself the first time it runs on
// a computer (only for a local path: over the network the server's files are never created).
namespace Schema {

// Statements that build an empty attendance database, in order.
QStringList attendanceStatements();
// Statements that build an empty postal-code database.
QStringList postalStatements();

// Creates the file at path and runs the statements; throws FbError. The folder is created.
void createAttendanceDatabase(const QString &path, const DatabaseAccount &account);
void createPostalDatabase(const QString &path, const DatabaseAccount &account);

// Creates whichever of the two files is missing. A location of the form "host:path" is never
// created. Throws FbError when a file cannot be made.
void ensureLocalDatabases(const QString &attendance, const QString &postal, const DatabaseAccount &account);

// True when the location names a file on this computer (no "host:" or "\\host\" prefix).
bool isLocalPath(const QString &location);

} // namespace Schema
