#pragma once

#include <QDate>
#include <QString>

// The pay period of a year and month: it ends on the company's closing day in that month
// and begins on the day after the closing day of the month before, so consecutive months
// tile the calendar. The closing day is the company record's text, "1" to "31" or "末日".
namespace PayPeriod {

struct YearMonth
{
    int year = 0;
    int month = 0;

    friend bool operator==(const YearMonth &, const YearMonth &) = default;
};

// The text of the closing day that means the last day of every month.
inline const QString EndOfMonth = QStringLiteral("末日");

// The closing day as a number 1..30, or 31 for the end of the month. Blanks around the
// text are ignored. Anything else the database may hold ("0", "abc", "", "-3", "32")
// counts as the end of the month, so that every caller still gets a valid period.
int closingDay(const QString &shimebi);

// First and last day of the period of year/month; both belong to it. A month outside
// 1..12 is carried into the year (month 13 of 2020 is January 2021).
QDate CALC_START_DATE(int year, int month, const QString &shimebi);
QDate CALC_END_DATE(int year, int month, const QString &shimebi);

// The year and month whose period holds the day. An invalid day gives {0, 0}.
YearMonth monthContaining(const QDate &day, const QString &shimebi);

// The month before and after, across the turn of the year.
YearMonth previousMonth(int year, int month);
YearMonth nextMonth(int year, int month);

} // namespace PayPeriod
