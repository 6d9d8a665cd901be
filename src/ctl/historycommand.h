#pragma once

#include <QString>

#include <optional>

class ConsoleServices;
class QTextStream;

// `clocklogctl history`: the correction history of a month's pay period as tab-separated
// lines, oldest first, one line per item changed.
namespace HistoryCommand {

// code: one employee (whoever holds the code now, and cards recorded under it); none: all.
// Returns clocklogctl's exit code.
int run(ConsoleServices &services, int year, int month, const std::optional<QString> &code, QTextStream &out);

} // namespace HistoryCommand
