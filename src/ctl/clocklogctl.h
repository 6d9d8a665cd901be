#pragma once

#include <QStringList>

class QTextStream;

// clocklogctl: punches, exports, backups and restores from the command line, through the
// very code the windows run. Messages go to `err` in the program's own words; results (a
// stored time, the employee list) to `out`.
namespace ClockLogCtl {

enum ExitCode {
    Success = 0,
    UsageError = 1,    // unknown command or option, missing or malformed value
    Refused = 2,       // already punched, wrong password, other clients attached
    DatabaseError = 3, // unreachable database, failed upgrade, conflicting write
    NotFound = 4,      // unknown or retired employee
    FileError = 5,     // output that cannot be written, template missing
    ToolError = 6,     // gbak missing or failed
};

int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace ClockLogCtl
