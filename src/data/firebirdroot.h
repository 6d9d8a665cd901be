#pragma once

#include <QString>

// The embedded engine's private root folder.
//
// Firebird's embedded engine runs in Super mode by default, which locks a database file to
// one process: gbak and isql could then not attach while the program holds the database.
// A private root whose firebird.conf selects SuperClassic lets them work side by side.
// Everything else in the root points at the installed Firebird, except the character set
// library, which must be a real copy for restores to find SJIS_0208.
namespace FirebirdRoot {

// The installed Firebird's own root (/usr/lib/<arch>/firebird/3.0).
QString systemRoot();

// Creates or refreshes the root in the given folder; false when it cannot be made.
bool prepare(const QString &folder);

// Prepares the per-user root and points the FIREBIRD variable at it, unless the user already
// set FIREBIRD. Must run before the first call into the Firebird client library; child
// processes (gbak, isql) inherit the variable.
// Also points FIREBIRD_LOCK and FIREBIRD_TMP at private folders of this user (mode 0700,
// under the data folder, so that every process of the user, cron's too, shares one lock
// table), unless they are set already: the engine's default, /tmp/firebird, is shared with
// every member of the firebird group, and one of them zeroing a lock file there made every
// attachment fail.
void useForThisProcess();

// Creates the folder when it is missing and makes it private: mode 0700, owned by this user,
// not a symbolic link. False when it cannot be made so.
bool makePrivateFolder(const QString &folder);

} // namespace FirebirdRoot
