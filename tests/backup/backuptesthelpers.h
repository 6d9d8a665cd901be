#pragma once

#include "fbconnection.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What the backup, restore and upgrade tests share: reading a whole database back, making a
// database of the program's first version, and running Firebird's tools for a test's own
// preparation and checks.
namespace BackupTestHelpers {

// Every user table's rows as text, each row one line of column=value, sorted; the key is the
// table name. Generator values are listed under "<generators>".
QMap<QString, QStringList> snapshot(FbConnection &connection);
QMap<QString, QStringList> snapshot(const QString &location);

// A database as the first version made it: T_KAISYA without HYOJI_MODE, T_CLOCKLOG without
// BIKOU, with one company row and one card. With kaisyaAsView the company table is a view
// over a table of another name, so that isql's ALTER TABLE on it is refused.
void createFirstVersionDatabase(const QString &path, bool kaisyaAsView = false);

// Runs a tool with the test account in its environment; false with its output in *output.
bool runTool(const QString &program, const QStringList &arguments, QString *output = nullptr);

// Waits until the file exists and no process still names it on its command line.
bool waitForToolOutput(const QString &file, int timeoutMs = 60000);

// Whether the location can be restored from the backup file into a fresh database.
bool isRestorable(const QString &backupFile, const QString &scratchFolder);

// Seeds employees and cards with Japanese texts, Windows-31J extensions, nulls and times.
void seed(const QString &location, int cards = 40);

// Adds a table of about the given size that nobody reads, so that gbak runs long enough to be
// caught in the middle on any machine: a database of cards alone is written in a moment.
void addBulk(const QString &location, int megabytes);

} // namespace BackupTestHelpers
