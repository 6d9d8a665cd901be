#pragma once

#include "databaseaccount.h"

#include <QString>
#include <QStringList>

// Data definition of new, empty databases. An installation normally receives its database
// files ready made; on this platform the program makes them itself the first time it runs on
// a computer, at the default location only (never over the network, never where the settings
// point elsewhere).
namespace Schema {

// The index that lets a period of every employee be read without reading the whole card
// table. Databases made elsewhere may lack it (the upgrade adds it); every query stays
// correct without it and is only slower.
inline constexpr char ClockLogDateIndex[] = "IX_CLOCKLOG_DATE";
inline constexpr char ClockLogDateIndexStatement[] =
    "CREATE INDEX IX_CLOCKLOG_DATE ON T_CLOCKLOG (CARD_DATE, SYAIN_ID)";

// Statements that build an empty attendance database, in order.
QStringList attendanceStatements();
// Statements that build an empty postal-code database.
QStringList postalStatements();

// Creates the file at path and runs the statements; throws FbError. The folder is created.
void createAttendanceDatabase(const QString &path, const DatabaseAccount &account);
void createPostalDatabase(const QString &path, const DatabaseAccount &account);

// Makes the files of a new installation: each location that is missing is created only when
// it is the default one in the user's data folder (an empty text is never created). A missing
// file anywhere else stays missing, so that the connection fails: it is a drive that did not
// mount, a typo or a moved file, and an empty database made in its place would take the
// punches and hide them when the real one came back. Throws FbError when a file cannot be made.
void createNewInstallationDatabases(const QString &attendance, const QString &postal,
                                    const DatabaseAccount &account);

// True when the location names a file on this computer (no "host:" or "\\host\" prefix).
bool isLocalPath(const QString &location);

} // namespace Schema
