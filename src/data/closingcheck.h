#pragma once

#include "payperiod.h"

#include <QDate>
#include <QList>
#include <QString>

class TDM_db_m;

// What stands in the way of closing a pay period: the cards and figures someone should look
// at before payroll takes the month. Nothing here forbids closing; the window asks the user
// when anything is left.
namespace ClosingCheck {

enum class Kind {
    ForgottenClockOut, // an arrival without leaving that the forgotten-clock-out rule marks
    IncompleteCard,    // a leaving without arrival, or an arrival still open
    MissingCards,      // an active employee has days without a card
    Agreement,         // the 36 agreement's limits are exceeded
};

struct Obstacle
{
    Kind kind = Kind::IncompleteCard;
    QString code;
    QString name;
    QDate date; // the card's day; invalid for the period as a whole
    QString detail;
};

// 退勤打刻漏れ, 不完全なカード, カードのない日, 36協定.
QString kindCaption(Kind kind);

// Everything in the way for the period of the month, by kind, then employee code and date.
// today: the punch clock's date, for the forgotten-clock-out rule. Throws FbError.
QList<Obstacle> find(TDM_db_m &dm, const PayPeriod::YearMonth &month, const QString &shimebi,
                     const QDate &today);

// Gives every active employee, and a retired one with cards in the period, a blank card for
// each day of first..last without one, as opening the card sheet does; the number of cards made. Throws
// FbError; a refusal of the database (a closed period) is thrown as ClockLogError with its message.
int fillMissingCards(TDM_db_m &dm, const QDate &first, const QDate &last);

} // namespace ClosingCheck
