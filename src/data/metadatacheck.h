#pragma once

#include "databaseaccount.h"

#include <QString>
#include <QStringList>

// Compares the definitions in a database with what this version of the program expects
// (ExpectedMetadata): every trigger, procedure, function, package and right that it does not
// know or that differs from its own. A restore runs it on the restored copy before that copy
// replaces anything, so that a planted backup cannot bring in a trigger that rewrites punches
// or switches the correction history off.
namespace MetadataCheck {

// What differs, one line per object for the user; empty when nothing does. The database is
// opened without its database-level triggers (an ON CONNECT trigger would otherwise run
// before it could be looked at), which needs SYSDBA or the owner. Throws FbError when the
// database cannot be opened or read.
QStringList differences(const QString &location, const DatabaseAccount &account);

} // namespace MetadataCheck
