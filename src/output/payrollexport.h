#pragma once

#include "payperiod.h"
#include "payrolllines.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class DataModules;

// The payroll data of one pay period, without any window: the window 給与ソフト用データ and
// `clocklogctl export-payroll` both write through write(), so the two give the same bytes.
// The figures are WorkingTimeReport's (the active employees and a retired one with cards in
// the period, by code), read in a fixed number of statements whatever the number of
// employees.
namespace PayrollExport {

// The month's pay period by the cached closing day, and whether it is closed (T_SHIME).
struct PeriodState
{
    QDate first;
    QDate last;
    bool closed = false;
};
PeriodState periodState(DataModules &data, const PayPeriod::YearMonth &month);

// What is said before the export of a period not closed yet; the export still runs.
QString notClosedNotice(const PayPeriod::YearMonth &month, const PeriodState &state);

// The employees' lines of the period. Throws FbError.
QList<PayrollLines::Employee> employees(DataModules &data, const PayPeriod::YearMonth &month);

enum class Outcome {
    Written,
    Unencodable,  // a text Windows-31J cannot hold: nothing was created or changed
    CannotCreate, // the file could not be created, or the target is not a regular file
    WriteFailed,  // the bytes could not be written; the file that was there is as it was
};

struct Result
{
    Outcome outcome = Outcome::Written;
    QString reason; // the character refused, or the system's words for a failed write
    int lines = 0;  // employees written
};

// Encodes the whole file first, then writes it in place of the target. Throws FbError when
// the figures cannot be read.
Result write(DataModules &data, const PayPeriod::YearMonth &month, const PayrollLines::Layout &layout,
             const QString &path);

// The message of a result that is not Written, as the other exports word them.
QString failureText(const Result &result, const QString &path);

} // namespace PayrollExport
