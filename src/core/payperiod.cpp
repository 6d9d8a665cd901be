/*
 * Computes pay periods from a closing day given as text. Months pass through normalised(), so
 * callers may go past either end of a year, and monthContaining() finds a day's period by
 * comparing it with the bounds of its calendar month.
 */
#include "payperiod.h"

namespace {

constexpr int kLastDay = 31;

bool isAsciiNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

PayPeriod::YearMonth normalised(int year, int month)
{
    // Floor division keeps months below 1 in the year before.
    const qint64 index = qint64(year) * 12 + (month - 1);
    // Counts months from year 0: month 13 of 2020 is index 24252, which gives year 2021, rest 0,
    // so January.
    qint64 y = index / 12;
    qint64 m = index % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    return {int(y), int(m) + 1};
}

} // namespace

namespace PayPeriod {

int closingDay(const QString &shimebi)
{
    const QString text = shimebi.trimmed();
    if (text == EndOfMonth || !isAsciiNumber(text))
        return kLastDay;
    // A digit string too long for an int fails here and counts as the end of the month.
    bool ok = false;
    const int day = text.toInt(&ok);
    return (ok && day >= 1 && day <= kLastDay) ? day : kLastDay;
}

QDate CALC_END_DATE(int year, int month, const QString &shimebi)
{
    const YearMonth ym = normalised(year, month);
    const int last = QDate(ym.year, ym.month, 1).daysInMonth();
    // A closing day beyond the month's length closes on its last day (30 -> Feb 28).
    return QDate(ym.year, ym.month, qMin(closingDay(shimebi), last));
}

QDate CALC_START_DATE(int year, int month, const QString &shimebi)
{
    const YearMonth ym = normalised(year, month);
    const int day = closingDay(shimebi);
    if (day == kLastDay)
        return QDate(ym.year, ym.month, 1);
    // With closing day 20, March starts on February 21. With 30, February 31 does not exist, so
    // March starts on the 1st, right after February's shortened closing.
    const YearMonth before = previousMonth(ym.year, ym.month);
    const QDate dayAfterClosing(before.year, before.month, day + 1);
    // When the month before closed on its last day, this period starts on the 1st.
    return dayAfterClosing.isValid() ? dayAfterClosing : QDate(ym.year, ym.month, 1);
}

YearMonth monthContaining(const QDate &day, const QString &shimebi)
{
    if (!day.isValid())
        return {};
    const YearMonth calendar{day.year(), day.month()};
    if (day < CALC_START_DATE(calendar.year, calendar.month, shimebi))
        return previousMonth(calendar.year, calendar.month);
    // With closing day 20, March 25 lies past March's end and belongs to April.
    if (day > CALC_END_DATE(calendar.year, calendar.month, shimebi))
        return nextMonth(calendar.year, calendar.month);
    return calendar;
}

YearMonth previousMonth(int year, int month)
{
    return normalised(year, month - 1);
}

YearMonth nextMonth(int year, int month)
{
    return normalised(year, month + 1);
}

} // namespace PayPeriod
