#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class FbConnection;

// Closing and reopening pay periods: the rows of T_SHIME. What a closed period forbids is the
// database trigger's business; this is only how a period becomes closed or open again and how
// the program reads the state back.
namespace PayPeriodClosing {

struct Period
{
    QString month; // "YYYY-MM", the month whose pay period it is
    QDate first;
    QDate last;
    bool closed = false;
    QDateTime changedAt; // when it was last closed or reopened, by the server's clock
    QString user;        // the database user of that change
    QString pc;          // the PC and program of that change
    QString reason;      // the reason of the last reopening
};

// "YYYY-MM" of a year and month.
QString monthKey(int year, int month);

// Every period ever closed, by month.
QList<Period> periods(FbConnection &db);
std::optional<Period> period(FbConnection &db, const QString &month);
// The closed period that holds the day, if any.
std::optional<Period> closedPeriodOf(FbConnection &db, const QDate &day);

// Closes the period first..last of the month; one already closed stays as it was and false
// is returned.
bool close(FbConnection &db, const QString &month, const QDate &first, const QDate &last);
// Reopens a closed period with the reason; false when it was not closed.
bool reopen(FbConnection &db, const QString &month, const QString &reason);

// "締め済みの期間です（2021-03-01から2021-03-31まで）" out of a database error's text, or empty when
// the error is something else.
QString refusalIn(const QString &errorText);
// The same words for a period, as the trigger says them.
QString refusalText(const Period &period);
// The refusal for a card of that day when its period is closed, else empty: the windows say
// it before anything is written (the trigger would refuse the write anyway).
QString refusalOfDay(FbConnection &db, const QDate &day);

} // namespace PayPeriodClosing
