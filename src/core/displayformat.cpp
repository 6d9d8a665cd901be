/*
 * Turns a field's QVariant into text by comparing the format with a fixed set of patterns. Date
 * patterns go through asDateTime() and DateTimes, number patterns mostly through CardRules. An
 * empty or unknown format falls back to plainText(), which chooses by the value's type.
 */
#include "displayformat.h"

#include "cardrules.h"
#include "datetimes.h"

#include <cmath>

namespace DisplayFormat {

namespace {

QDateTime asDateTime(const QVariant &value)
{
    // A plain date becomes midnight directly, without a detour through the machine's local time,
    // where midnight may not exist on a daylight-saving day.
    if (value.metaType().id() == QMetaType::QDate)
        return DateTimes::make(value.toDate());
    return DateTimes::toWallClock(value.toDateTime());
}

} // namespace

QString apply(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (format.isEmpty())
        return plainText(value);
    if (format == QLatin1String("m/d"))
        return DateTimes::monthDayText(asDateTime(value).date());
    if (format == QLatin1String("h:mm"))
        return DateTimes::timeText(asDateTime(value).time());
    if (format == QLatin1String("yyyy/mm/dd"))
        return DateTimes::dateText(asDateTime(value).date());
    const double number = value.toDouble();
    if (format == QLatin1String("0.00 h"))
        return CardRules::hoursDisplayText(number);
    if (format == QLatin1String(",0.00"))
        return CardRules::totalText(number);
    if (format == QLatin1String("00")) {
        // Halves round away from zero, so 2.5 shows as "03". The sign is added apart so that the
        // padding counts digits only: -3 gives "-03", where padding the signed number to width 2
        // would give "-3".
        const long long n = std::llround(number);
        return (n < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1").arg(std::llabs(n), 2, 10, QLatin1Char('0'));
    }
    if (format == QLatin1String("0.####"))
        return CardRules::decimalText(CardRules::round4(number));
    return plainText(value);
}

QString plainText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return CardRules::decimalText(value.toDouble());
    case QMetaType::QDate:
        return DateTimes::dateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = DateTimes::toWallClock(value.toDateTime());
        // Midnight stands for "date only", so a moment at exactly 0:00 shows without its time.
        if (dt.time() == QTime(0, 0))
            return DateTimes::dateText(dt.date());
        return DateTimes::dateText(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace DisplayFormat
