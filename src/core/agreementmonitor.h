#pragma once

#include "payperiod.h"
#include "workingtimerules.h"

#include <QList>
#include <QString>
#include <QStringList>

// The 36 agreement's limits on overtime (労働基準法 36条 3項–6項, in force since April 2019,
// for small companies since April 2020): 45 h a month and 360 h a year; with a special
// clause at most 720 h a year and at most six months over 45 h; and, whatever the agreement
// says, overtime and statutory rest-day work together under 100 h in every month and at most
// 80 h on average over any 2 to 6 months. A pay period stands for the month it is named by.
namespace AgreementMonitor {

enum class Status { Ok, Caution, Over, Violation };

// One pay period's figures in minutes.
struct Period
{
    PayPeriod::YearMonth month;
    int overtime = 0;  // O
    int legalRest = 0; // H
};

struct Figures
{
    PayPeriod::YearMonth month;
    int overtime = 0;          // O(P)
    int overtimeAndRest = 0;   // O(P) + H(P)
    qint64 bestAverageSum = 0; // the highest average of O + H over 2..6 periods ending
    int bestAverageCount = 1;  // with P, as sum / count minutes
    int yearOvertime = 0;      // O of the agreement's year up to P
    int monthsOver = 0;        // periods of that year with O over the monthly limit
    Status status = Status::Ok;
    QStringList reasons; // why the status is not ok, one text per figure
};

// The first month of the agreement's year that holds the month.
PayPeriod::YearMonth agreementYearStart(const PayPeriod::YearMonth &month, const WorkingTimeRules &rules);

// The months whose figures evaluate() needs, oldest first: the five before P and the
// agreement's year up to P.
QList<PayPeriod::YearMonth> monthsNeeded(const PayPeriod::YearMonth &month, const WorkingTimeRules &rules);

// The figures of P from the periods given; a month that is missing counts as one without
// overtime (an employee who had not started yet).
Figures evaluate(const PayPeriod::YearMonth &month, const QList<Period> &periods,
                 const WorkingTimeRules &rules);

// "ok", "caution", "over", "violation": the words of the command line.
QString statusWord(Status status);
// 正常, 注意, 超過, 違反: the words of the windows.
QString statusLabel(Status status);

} // namespace AgreementMonitor
