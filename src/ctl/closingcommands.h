#pragma once

#include <QHash>
#include <QString>

class ConsoleServices;
class QTextStream;

// The month-end commands of clocklogctl: closing and reopening a month's pay period and the
// list of periods with their state. `values` are the command's options without "--".
namespace ClosingCommands {

int close(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out);
int reopen(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out);
int periods(ConsoleServices &services, QTextStream &out);

} // namespace ClosingCommands
