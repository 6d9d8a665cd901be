/*
 * Decides whether the card sheet should move to another pay period, by comparing the periods that
 * monthContaining() gives for the days. It changes nothing itself; an empty result means the sheet
 * stays.
 */
#include "periodfollow.h"

namespace PeriodFollow {

std::optional<PayPeriod::YearMonth> afterDayChange(const PayPeriod::YearMonth &shown, const QDate &before,
                                                   const QDate &after, const QString &shimebi)
{
    if (!before.isValid() || !after.isValid())
        return std::nullopt;
    const PayPeriod::YearMonth current = PayPeriod::monthContaining(before, shimebi);
    if (!(shown == current))
        return std::nullopt;
    const PayPeriod::YearMonth next = PayPeriod::monthContaining(after, shimebi);
    // With closing day "20", going from 20 to 21 June gives July's period, while 10 to 11 June
    // gives nothing.
    if (next == current)
        return std::nullopt;
    return next;
}

std::optional<PayPeriod::YearMonth> afterPunch(const PayPeriod::YearMonth &beforePunch,
                                               const PayPeriod::YearMonth &afterPunch, const QDate &punchDay,
                                               const QString &shimebi)
{
    // An invalid day must stop here, since monthContaining() would turn it into {0, 0}.
    if (beforePunch == afterPunch || !punchDay.isValid())
        return std::nullopt;
    const PayPeriod::YearMonth current = PayPeriod::monthContaining(punchDay, shimebi);
    if (afterPunch == current)
        return std::nullopt;
    return current;
}

} // namespace PeriodFollow
