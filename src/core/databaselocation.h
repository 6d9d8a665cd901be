#pragma once

#include "settingscopies.h"

#include <QString>

// Composes the location handed to Firebird from a database path and the connection
// settings: the bare path on this computer, "host:path" over TCP, and the named-pipe form
// "\\host\path" (which only Windows servers answer).
QString composeDatabaseLocation(const SettingsCopies &settings, const QString &path);
