/*
 * Builds, converts and prints date-times that carry a plain clock reading under the UTC label.
 * Values enter through make(), directly or by way of toWallClock() and fromSerial(), so they share
 * that label and compare without zone shifts. The text functions build on two appenders, one for
 * dates and one for times, which write into the caller's string; invalid input adds nothing there
 * and gives empty text elsewhere.
 */
#include "datetimes.h"

#include <cmath>

namespace {
// Day 0 of the serial count, so 1900-01-01 is serial 2.
const QDate kSerialEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;

// Appends 0..99 as two digits. The text export writes a date and two times per card, and
// QString::arg() with a field width parses its pattern on every call, which costs several
// times what the digits themselves do.
void appendTwoDigits(QString &out, int value)
{
    out += QChar(u'0' + value / 10);
    out += QChar(u'0' + value % 10);
}
} // namespace

namespace DateTimes {

QDateTime make(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime nowLocal()
{
    return toWallClock(QDateTime::currentDateTime());
}

QDateTime toWallClock(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // A UTC value counts as a clock reading already, so converting twice changes nothing.
    if (value.timeSpec() == Qt::UTC)
        return value;
    const QDateTime local = value.toLocalTime();
    // The local reading is kept and only relabelled: 8:15 local becomes 8:15 marked UTC, whatever
    // the machine's offset.
    return make(local.date(), local.time());
}

double toSerial(const QDateTime &value)
{
    const qint64 days = kSerialEpoch.daysTo(value.date());
    return double(days) + double(value.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
}

double toSerial(const QDate &date)
{
    return double(kSerialEpoch.daysTo(date));
}

QDateTime fromSerial(double serial)
{
    // Round to the millisecond first, as the fraction of a day rarely is exact.
    const qint64 msecs = qint64(std::llround(serial * double(kMsecsPerDay)));
    qint64 days = msecs / kMsecsPerDay;
    qint64 rest = msecs % kMsecsPerDay;
    // Division truncates toward zero, so a serial before the epoch leaves a negative rest, which
    // QTime cannot hold. Serial -0.25 gives days 0 and rest -6 h, corrected to day -1 at 18:00;
    // toSerial() turns that back into -1 + 0.75.
    if (rest < 0) {
        rest += kMsecsPerDay;
        --days;
    }
    return make(kSerialEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QString weekdayName(const QDate &date)
{
    static const QString names[] = {QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                    QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
                                    QStringLiteral("日")};
    if (!date.isValid())
        return {};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the list starting at 月. An invalid
    // date would give 0 and index -1, so it has to be turned away first.
    return names[date.dayOfWeek() - 1];
}

QString dateText(const QDate &date)
{
    QString text;
    appendDateText(text, date);
    return text;
}

void appendDateText(QString &out, const QDate &date)
{
    if (!date.isValid())
        return;
    const int year = date.year();
    // Two digit pairs cover exactly these years: 2021 is written as 20 and 21. Outside the range a
    // pair would exceed 99 or be negative, which appendTwoDigits() cannot write, so arg() does it.
    if (year >= 0 && year <= 9999) {
        appendTwoDigits(out, year / 100);
        appendTwoDigits(out, year % 100);
        out += QLatin1Char('/');
        appendTwoDigits(out, date.month());
        out += QLatin1Char('/');
        appendTwoDigits(out, date.day());
        return;
    }
    out += QStringLiteral("%1/%2/%3")
               .arg(date.year(), 4, 10, QLatin1Char('0'))
               .arg(date.month(), 2, 10, QLatin1Char('0'))
               .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString monthDayText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
}

QString timeText(const QTime &time)
{
    QString text;
    appendTimeText(text, time);
    return text;
}

void appendTimeText(QString &out, const QTime &time)
{
    if (!time.isValid())
        return;
    const int hour = time.hour();
    if (hour >= 10)
        out += QChar(u'0' + hour / 10);
    out += QChar(u'0' + hour % 10);
    out += QLatin1Char(':');
    appendTwoDigits(out, time.minute());
}

QString dateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    QString text = dateText(value.date());
    text += QLatin1Char(' ');
    appendTwoDigits(text, value.time().hour());
    text += QLatin1Char(':');
    appendTwoDigits(text, value.time().minute());
    return text;
}

QString dateWithWeekday(const QDate &date)
{
    if (!date.isValid())
        return {};
    return dateText(date) + QLatin1Char('(') + weekdayName(date) + QLatin1Char(')');
}

QString dateTimeWithWeekday(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    return dateWithWeekday(value.date()) + QLatin1Char(' ') + timeText(value.time());
}

} // namespace DateTimes
