#pragma once

#include "payperiod.h"

#include <QDate>
#include <QString>

#include <optional>

// When the card sheet changes its pay period by itself. A PC left running keeps the sheet
// open for weeks; a punch is only taken into the shown period, so a sheet that stays on a
// finished period refuses the first punch of the next one.
namespace PeriodFollow {

// The period to show after the day turned from before to after: the new current period when
// the sheet showed the one that held before and after lies outside it; nothing when the
// sheet showed another period (someone is looking at it) or the period goes on.
std::optional<PayPeriod::YearMonth> afterDayChange(const PayPeriod::YearMonth &shown, const QDate &before,
                                                   const QDate &after, const QString &shimebi);

// The period to go back to after a punch: a clock-out after midnight stores on the previous
// day's card and so may show the previous period; the next arrival belongs to the period
// of the punch's day. Nothing when the punch left the shown period alone.
std::optional<PayPeriod::YearMonth> afterPunch(const PayPeriod::YearMonth &beforePunch,
                                               const PayPeriod::YearMonth &afterPunch, const QDate &punchDay,
                                               const QString &shimebi);

} // namespace PeriodFollow
