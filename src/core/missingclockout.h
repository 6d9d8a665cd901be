#pragma once

#include <QDate>
#include <QString>

// When a card counts as a forgotten clock-out (退勤打刻漏れ): it has an arrival and no leaving,
// and either the same employee arrived again on a later card or the card is two or more days
// old. A card of yesterday with an open arrival is a night shift that may still be running,
// so it is left alone until its employee arrives again. "Today" is the punch clock's date,
// handed in by the caller, so that the rule never reads a clock of its own.
namespace MissingClockOut {

enum class Reason {
    None,         // not a forgotten clock-out
    LaterArrival, // the employee arrived on a later card
    Overdue,      // two or more days have passed since the card's day
};

// Days from the card's date to today from which an open arrival counts as forgotten.
inline constexpr int OverdueDays = 2;

struct Card
{
    QDate date;
    bool arrived = false;
    bool left = false;
};

// latestArrival: the latest card date of the same employee that has an arrival (an invalid
// date when none is known). An invalid today leaves only the later arrival as a reason.
Reason reason(const Card &card, const QDate &latestArrival, const QDate &today);
inline bool isMissing(const Card &card, const QDate &latestArrival, const QDate &today)
{
    return reason(card, latestArrival, today) != Reason::None;
}

// The hint that says why the card is marked; empty for Reason::None.
QString hint(Reason reason);
// The clock-in dialog's notice for the forgotten clock-outs of the one punching: the latest
// date, and how many more there are.
QString notice(const QDate &latest, int more);

} // namespace MissingClockOut
