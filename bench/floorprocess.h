#pragma once

#include <QString>

// The floors of the whole-process figures: a process of its own (this bench started again)
// that attaches, does the command's work with bare fbclient calls in the fewest round trips,
// and ends, so that its time holds the same process start and attachment as clocklogctl's.
namespace FloorProcess {

// The bench's options that start a floor instead of the bench.
inline constexpr char KindOption[] = "floor";
inline constexpr char DatabaseOption[] = "floor-db";
inline constexpr char ArgumentOption[] = "floor-arg";
inline constexpr char OutputOption[] = "floor-out";

// Runs one floor ("punch-in" with an employee code; "export-cards", "missing", "period-cards"
// and "year-cards" with a month "YYYY-MM" whose pay period ends on the last day); returns the
// process's exit code.
int run(const QString &kind, const QString &database, const QString &argument, const QString &output);

} // namespace FloorProcess
