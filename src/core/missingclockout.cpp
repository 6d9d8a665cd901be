/*
 * Decides whether a card lacks its clock-out, and words the hint and the notice for it.
 */
#include "missingclockout.h"

#include "datetimes.h"

namespace MissingClockOut {

Reason reason(const Card &card, const QDate &latestArrival, const QDate &today)
{
    if (!card.date.isValid() || !card.arrived || card.left)
        return Reason::None;
    // Tested before the age, so a card that meets both conditions reports the later arrival.
    if (latestArrival.isValid() && latestArrival > card.date)
        return Reason::LaterArrival;
    // A card of 3/5 is overdue from 3/7 on; on 3/6 the difference is 1 and it is not.
    if (today.isValid() && card.date.daysTo(today) >= OverdueDays)
        return Reason::Overdue;
    return Reason::None;
}

QString hint(Reason reason)
{
    switch (reason) {
    case Reason::None:
        break;
    case Reason::LaterArrival:
        return QStringLiteral(
            "退勤打刻漏れ：この日より後に出勤が打刻されていますが、この日の退勤時刻がありません。");
    case Reason::Overdue:
        return QStringLiteral("退勤打刻漏れ：出勤から2日以上たっていますが、退勤時刻がありません。");
    }
    return {};
}

QString notice(const QDate &latest, int more)
{
    const QString date = DateTimes::dateText(latest);
    if (more <= 0)
        return QStringLiteral("退勤時刻の打刻漏れがあります（%1）。").arg(date);
    return QStringLiteral("退勤時刻の打刻漏れがあります（%1 ほか%2件）。").arg(date).arg(more);
}

} // namespace MissingClockOut
