#pragma once

#include "settingscopies.h"

#include <QString>

// Composes the location handed to Firebird from a database path and the connection
// settings: the bare path on this computer, "host:path" over TCP, and the named-pipe form
// "\\host\path" (which only Windows servers answer).
QString composeDatabaseLocation(const SettingsCopies &settings, const QString &path);

// A location on this computer as an absolute path; a server location ("host:path",
// "\\host\path") unchanged. gbak and isql read a relative name that begins with "-" as a
// switch, and the embedded engine would resolve a relative one against whatever folder the
// program was started in.
QString absoluteLocalLocation(const QString &location);
