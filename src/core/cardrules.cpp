#include "cardrules.h"

#include "datetimes.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

// Scaling a double by 10000 needs at most 53 + 10 significant bits; with the
// 64-bit mantissa of x87 extended precision (or wider) the product is exact, which is
// what lets the rounding below decide ties on the value the double really holds.
static_assert(std::numeric_limits<long double>::digits >= 63,
              "the fixed-point conversion needs an extended long double to scale exactly");

namespace {

constexpr qint64 kFixedScale = 10000;
constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;
constexpr qint64 kMsecsPerHour = 60LL * 60 * 1000;
// Symmetric bounds, so that negating a clamped value can never overflow.
constexpr qint64 kLimit = std::numeric_limits<qint64>::max();
constexpr long double kLimitReal = static_cast<long double>(kLimit);

qint64 clampToLimit(long double value)
{
    if (value >= kLimitReal)
        return kLimit;
    if (value <= -kLimitReal)
        return -kLimit;
    return static_cast<qint64>(value);
}

// Round half to even without touching the floating-point environment, so a caller that
// changed the rounding mode cannot change stored values.
qint64 roundHalfEven(long double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kLimitReal || value <= -kLimitReal)
        return clampToLimit(value);
    const long double below = std::floor(value);
    const long double rest = value - below; // exact: both lie within one unit
    qint64 result = static_cast<qint64>(below);
    if (rest > 0.5L || (rest == 0.5L && (result % 2 != 0)))
        ++result;
    return result;
}

// Minutes of the part of a fixed-point value below one hour, each with the rest's sign.
qint64 minutesOfRest(qint64 rest)
{
    return CardRules::Roundoff(static_cast<long double>(rest) * 60 / kFixedScale);
}

int effectiveUnit(int unit)
{
    return (unit < 0 || unit > 59) ? 0 : unit;
}

// Adds one to the last digit of a string of decimal digits.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

// Two decimals rounded half away from zero, optionally with "," between thousands. The
// half is judged on the number's decimal form of at most 15 significant digits, the form
// the user reads elsewhere: 1.005 shows 1.01 although the double lies just below 1.005,
// and a sum of four-decimal values cannot show a different cent depending on the order
// in which it was added up.
QString twoDecimals(double value, bool grouped)
{
    QString text = CardRules::decimalText(value);
    if (text.isEmpty())
        return {};
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = (point < 0 ? QString() : text.mid(point + 1)).leftJustified(3, QLatin1Char('0'));
    QString digits = whole + fraction.left(2);
    if (fraction.at(2) >= QLatin1Char('5'))
        digits = incremented(digits);
    QString integral = digits.left(digits.size() - 2);
    const QString cents = digits.right(2);
    if (grouped) {
        for (qsizetype pos = integral.size() - 3; pos > 0; pos -= 3)
            integral.insert(pos, QLatin1Char(','));
    }
    const bool zero =
        std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    return (negative && !zero ? QStringLiteral("-") : QString()) + integral + QLatin1Char('.') + cents;
}

// Rewrites "d.ddde±x" as plain digits, keeping exactly the digits of the exponent form.
QString withoutExponent(const QString &text)
{
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    QString sign;
    if (mantissa.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        mantissa.remove(0, 1);
    }
    qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = mantissa.size();
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    const qsizetype newPoint = point + exponent;
    QString plain;
    if (newPoint <= 0)
        plain = QStringLiteral("0.") + QString(-newPoint, QLatin1Char('0')) + digits;
    else if (newPoint >= digits.size())
        plain = digits + QString(newPoint - digits.size(), QLatin1Char('0'));
    else
        plain = digits.left(newPoint) + QLatin1Char('.') + digits.mid(newPoint);
    return sign + plain;
}

} // namespace

namespace CardRules {

qint64 toFixed(double hours)
{
    return roundHalfEven(static_cast<long double>(hours) * kFixedScale);
}

qint64 toFixed(std::optional<double> hours)
{
    return hours ? toFixed(*hours) : 0;
}

double fromFixed(qint64 fixed)
{
    return double(fixed) / double(kFixedScale);
}

double round4(double hours)
{
    return fromFixed(toFixed(hours));
}

qint64 Roundoff(long double x)
{
    if (std::isnan(x))
        return 0;
    // roundl rounds halves away from zero in every rounding mode, and unlike adding 0.5
    // before truncating it cannot be pushed over by the rounding of that addition.
    return clampToLimit(std::round(x));
}

std::optional<double> workTime(const QDateTime &in, const QDateTime &out)
{
    if (!in.isValid() || !out.isValid())
        return std::nullopt;
    // Wall-clock arithmetic: a card's times carry no zone, and a daylight-saving change
    // of the machine must not lengthen or shorten a shift.
    const qint64 msecs = in.date().daysTo(out.date()) * kMsecsPerDay + out.time().msecsSinceStartOfDay() -
                         in.time().msecsSinceStartOfDay();
    if (msecs < 0)
        return std::nullopt;
    return double(msecs) / double(kMsecsPerHour);
}

std::optional<double> actualTime(std::optional<double> work, std::optional<double> brk)
{
    if (!work)
        return std::nullopt;
    return fromFixed(toFixed(work) - toFixed(brk));
}

std::optional<HoursMinutes> splitHoursMinutes(std::optional<double> hours)
{
    if (!hours)
        return std::nullopt;
    const qint64 fixed = toFixed(*hours);
    const qint64 whole = fixed / kFixedScale;
    return HoursMinutes{whole, minutesOfRest(fixed - whole * kFixedScale), fixed < 0};
}

QDateTime roundArrival(const QDateTime &t, int unit)
{
    if (!t.isValid())
        return {};
    const int u = effectiveUnit(unit);
    const int hour = t.time().hour();
    const int minute = t.time().minute();
    const int rounded = u == 0 ? minute : u * ((minute + u - 1) / u);
    if (rounded < 60)
        return DateTimes::make(t.date(), QTime(hour, rounded));
    QDate date = t.date();
    int nextHour = hour + 1;
    if (nextHour == 24) {
        nextHour = 0;
        date = date.addDays(1);
    }
    // unit <= 59 and minute <= 59 keep the rest below 59, a valid minute.
    return DateTimes::make(date, QTime(nextHour, rounded - 60));
}

QDateTime roundLeaving(const QDateTime &t, int unit)
{
    if (!t.isValid())
        return {};
    const int u = effectiveUnit(unit);
    const int minute = t.time().minute();
    const int rounded = u == 0 ? minute : u * (minute / u);
    return DateTimes::make(t.date(), QTime(t.time().hour(), rounded));
}

HoursMinutes durationParts(double hours)
{
    const qint64 fixed = toFixed(hours);
    const qint64 magnitude = fixed < 0 ? -fixed : fixed;
    HoursMinutes parts{magnitude / kFixedScale, minutesOfRest(magnitude % kFixedScale), false};
    // 0.9999 h and above round to a full hour: write 2:00, never 1:60.
    if (parts.minutes == 60) {
        ++parts.hours;
        parts.minutes = 0;
    }
    parts.negative = fixed < 0 && (parts.hours != 0 || parts.minutes != 0);
    return parts;
}

QString durationText(double hours)
{
    QString text;
    appendDurationText(text, hours);
    return text;
}

void appendDurationText(QString &out, double hours)
{
    const HoursMinutes parts = durationParts(hours);
    // Built by hand for the usual minute range: the text export writes two durations per
    // card and QString::arg() parses its pattern on every call.
    if (parts.minutes >= 0 && parts.minutes <= 59 && parts.hours >= 0) {
        if (parts.negative)
            out += QLatin1Char('-');
        // The hours' digits, last first, without a string of their own.
        char digits[20];
        int count = 0;
        qint64 rest = parts.hours;
        do {
            digits[count++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        while (count > 0)
            out += QLatin1Char(digits[--count]);
        out += QLatin1Char(':');
        out += QChar(u'0' + int(parts.minutes / 10));
        out += QChar(u'0' + int(parts.minutes % 10));
        return;
    }
    out += QStringLiteral("%1%2:%3")
               .arg(parts.negative ? QStringLiteral("-") : QString())
               .arg(parts.hours)
               .arg(parts.minutes, 2, 10, QLatin1Char('0'));
}

QString decimalText(double hours)
{
    if (!std::isfinite(hours))
        return {};
    if (hours == 0)
        return QStringLiteral("0"); // also for -0.0, which would otherwise keep its sign
    return withoutExponent(QString::number(hours, 'g', 15));
}

QString hoursDisplayText(double hours)
{
    return twoDecimals(hours, false) + QStringLiteral(" h");
}

QString hoursNumberText(double hours)
{
    return twoDecimals(hours, false);
}

QString totalText(double hours)
{
    return twoDecimals(hours, true);
}

QString shownDuration(double hours, int displayMode)
{
    return displayMode == SexagesimalMode ? durationText(hours) : hoursDisplayText(hours);
}

QString durationByMode(std::optional<double> hours, int displayMode)
{
    if (!hours)
        return {};
    return displayMode == SexagesimalMode ? durationText(*hours) : decimalText(*hours);
}

void appendDurationByMode(QString &out, std::optional<double> hours, int displayMode)
{
    if (!hours)
        return;
    if (displayMode == SexagesimalMode)
        appendDurationText(out, *hours);
    else
        out += decimalText(*hours);
}

QString breakCaption(std::optional<double> length, int displayMode)
{
    if (displayMode == SexagesimalMode)
        return durationText(length.value_or(0.0));
    return (length ? decimalText(*length) : QString()) + QStringLiteral(" h");
}

double hoursFromParts(int hours, int minutes)
{
    return round4(double(hours) + double(minutes) / 60.0);
}

QString remarkCutMessage(int bytes)
{
    return QStringLiteral("備考は%1バイト（全角%2文字）までです。超えた部分を切り捨てました。")
        .arg(bytes)
        .arg(bytes / 2);
}

} // namespace CardRules
