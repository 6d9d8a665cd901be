#pragma once

#include "databaseaccount.h"

#include <QString>

// An attendance database as another installation or another tool makes it: written from the
// tables, columns and procedures every installation shares and nothing else, and different
// from ClockLog's own data definition wherever that is free. Its card keys come from a
// generator of another name whose values start far above 1, STR_GET_SYAIN_ID is written
// another way, no index exists beyond the primary keys, the page size and the database's
// default character set differ, and it is made by isql, not by the program. Tests that open
// periods, punch, export and upgrade run on it as well as on the program's own database, so
// that nothing relies on an object only ClockLog's own definition makes.
namespace ContractSchema {

enum class Version {
    // Before "ver.1.0.1": no HYOJI_MODE in T_KAISYA and no BIKOU in T_CLOCKLOG, so that the
    // program's upgrade runs.
    First,
    // Every column the shared tables have today, nothing of ClockLog's own (no history).
    Current,
};

// The first key the generator hands out.
inline constexpr int FirstCardKey = 7000001;

// The isql script that creates the database at the location (a file path for the embedded
// engine, "host/port:path" for a server) and its objects, with one company row.
QString script(const QString &location, const DatabaseAccount &account, Version version);

// Creates the database by running the script through Firebird's own isql (the environment,
// and so the embedded engine's root, is this process's). Throws ClockLogError with isql's
// output when it fails.
void create(const QString &location, const DatabaseAccount &account, Version version);

// Adds what the program's own upgrade adds to such a database at its first start (the
// correction history, the IC cards, the working-time tables, the closed periods, the date
// index), through isql as the upgrade does, so that the processes of a test do not all run
// the upgrade at once.
void addClockLogObjects(const QString &location, const DatabaseAccount &account);

// Runs an isql script (written as Windows-31J) that connects by itself. Throws ClockLogError
// with isql's output when a statement fails.
void runIsql(const QString &script);

} // namespace ContractSchema
