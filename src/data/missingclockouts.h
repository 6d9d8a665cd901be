#pragma once

#include "missingclockout.h"
#include "workinghours.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TDM_db_m;

// Finds forgotten clock-outs in the database. The database hands over only the cards with an
// arrival and no leaving, each with its employee's latest arrival, in one statement; the rule
// itself (MissingClockOut) decides, so that the card sheet, the clock-in and clocklogctl judge
// alike.
namespace MissingClockOuts {

struct Found
{
    int syainId = 0;
    QString code;
    QString name;
    QDate cardDate;
    QDateTime arrival;
    MissingClockOut::Reason reason = MissingClockOut::Reason::None;
};

// Which open cards to look at; every part left empty does not narrow.
struct Filter
{
    std::optional<int> syainId;
    QString code;
    QDate first; // with last: the card dates of a pay period, both included
    QDate last;
    bool activeOnly = false; // leave out retired employees
};

// The statement find() runs for the filter; its parameters are SYAIN_ID, SYAIN_CD, S_DATE and
// E_DATE, each only where the filter narrows by it.
QString statement(const Filter &filter);

// The forgotten clock-outs by employee code and card date. today: the punch clock's date.
// arrivingOn: the day of an arrival about to be stored, which counts as a later arrival
// already (an invalid date for none). Throws FbError.
QList<Found> find(TDM_db_m &dm, const Filter &filter, const QDate &today, const QDate &arrivingOn = {});

// find() for one employee over his punched cards read already (with an arrival or a leaving,
// in date order, as WorkingTimeReport reads them), without a statement of its own: the open
// cards from `first` on, each judged by the employee's next arrival among the cards, else by
// arrivingOn. The cards must reach from `first` to the last day an arrival can lie on. The
// employee's code and name are left empty: the caller knows whose cards they are.
QList<Found> fromCards(const QList<WorkingHours::Card> &cards, int syainId, const QDate &first,
                       const QDate &today, const QDate &arrivingOn = {});

// The latest card date after `after` on which the employee arrived; an invalid date when
// there is none. Throws FbError.
QDate latestArrivalAfter(TDM_db_m &dm, int syainId, const QDate &after);

} // namespace MissingClockOuts
