#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class ConsoleServices;

// `clocklogctl export-payroll`: the month's payroll data as the window 給与ソフト用データ
// writes it with the standard columns. Returns clocklogctl's exit code.
namespace PayrollCommand {

// values: the options with a value (month, out, notation, encoding); flags: no-header, plain-codes.
int run(ConsoleServices &services, const QHash<QString, QString> &values, const QSet<QString> &flags);

} // namespace PayrollCommand
