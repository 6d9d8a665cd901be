/*
 * Reads typed dates by normalising the text, matching it against a full-date and a month-day
 * pattern, and letting QDate reject impossible days. The public functions differ only in the
 * Completion they hand to parse(), which supplies the year for month and day alone. The
 * GetDateStr() forms turn the result back into text, and the parseDateTime() forms add a strictly
 * checked hour and minute.
 */
#include "dateinput.h"

#include "datetimes.h"

#include <QRegularExpression>
#include <QTime>

#include <functional>

namespace {

// Full-width forms a Japanese input method produces when it is left on.
QString toHalfWidth(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        // The full-width digits are contiguous, so the offset from U+FF10 is the digit itself:
        // U+FF13 becomes "3".
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0F)
            c = QLatin1Char('/');
        else if (u == 0xFF0D)
            c = QLatin1Char('-');
    }
    return result;
}

// [0-9] rather than \d, which would also take digits of other scripts.
const QRegularExpression &fullDatePattern()
{
    // The \2 demands the same separator twice: "2021-3-5" matches, "2021/3-5" does not. The
    // anchors refuse text before or after the date.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})([/-])([0-9]{1,2})\\2([0-9]{1,2})$"));
    return pattern;
}

const QRegularExpression &monthDayPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2})[/-]([0-9]{1,2})$"));
    return pattern;
}

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// How month and day alone become a date; none leaves them unread.
using Completion = std::function<std::optional<QDate>(int month, int day)>;

std::optional<QDate> parse(const QString &text, const Completion &complete)
{
    const QString plain = toHalfWidth(text.trimmed());
    if (const auto full = fullDatePattern().match(plain); full.hasMatch())
        return validDate(full.captured(1).toInt(), full.captured(3).toInt(), full.captured(4).toInt());
    // An empty Completion means no year is known. It must be caught here, as calling an empty
    // std::function throws.
    if (!complete)
        return std::nullopt;
    if (const auto short_ = monthDayPattern().match(plain); short_.hasMatch())
        return complete(short_.captured(1).toInt(), short_.captured(2).toInt());
    return std::nullopt;
}

Completion inYear(int year)
{
    return [year](int month, int day) { return validDate(year, month, day); };
}

// Tries the day in three years and keeps the closest. For near 2020/12/31 and "1/1" the distances
// are 730, 365 and 1 days, so 2021/01/01 wins. Years in which the day does not exist are skipped;
// 2/29 near 2022 finds none in 2021 to 2023 and gives nothing.
Completion nearest(const QDate &near)
{
    return [near](int month, int day) -> std::optional<QDate> {
        std::optional<QDate> best;
        for (int year = near.year() - 1; year <= near.year() + 1; ++year) {
            const auto candidate = validDate(year, month, day);
            // The strict comparison leaves a tie with the earlier year: "1/1" near 2020/07/02 is
            // 183 days from both sides and becomes 2020/01/01.
            if (candidate && (!best || qAbs(candidate->daysTo(near)) < qAbs(best->daysTo(near))))
                best = candidate;
        }
        return best;
    };
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Exactly two ASCII digits with a value up to the limit.
std::optional<int> twoDigits(const QString &text, int limit)
{
    // The length and digit checks come first because toInt() alone would also accept "8" or "+8".
    // With limit 23, "08" gives 8 and "24" gives nothing.
    if (text.size() != 2 || !isAsciiDigit(text.at(0)) || !isAsciiDigit(text.at(1)))
        return std::nullopt;
    const int value = text.toInt();
    if (value > limit)
        return std::nullopt;
    return value;
}

// Text that names no date comes back exactly as typed, blanks and full-width characters included,
// so the user's input is not lost.
QString rewritten(const QString &text, const std::optional<QDate> &date)
{
    return date ? DateTimes::dateText(*date) : text;
}

// The date-time of a date text and hour and minute texts, seconds 0.
std::optional<QDateTime> dateTime(const QString &dateText, const QString &hour, const QString &minute,
                                  const Completion &complete)
{
    const auto date = parse(dateText, complete);
    const auto h = twoDigits(hour, 23);
    const auto m = twoDigits(minute, 59);
    if (!date || !h || !m)
        return std::nullopt;
    return DateTimes::make(*date, QTime(*h, *m));
}

} // namespace

namespace DateInput {

std::optional<QDate> parseDate(const QString &text, int defaultYear)
{
    return parse(text, inYear(defaultYear));
}

std::optional<QDate> parseDate(const QString &text, const QDate &near)
{
    return parse(text, nearest(near));
}

QString GetDateStr(const QString &text)
{
    // The empty Completion leaves "7/6" unread and therefore unchanged.
    return rewritten(text, parse(text, {}));
}

QString GetDateStr(const QString &text, int defaultYear)
{
    return rewritten(text, parse(text, inYear(defaultYear)));
}

QString GetDateStr(const QString &text, const QDate &near)
{
    return rewritten(text, parse(text, nearest(near)));
}

std::optional<QDateTime> parseDateTime(const QString &dateText, const QString &hour, const QString &minute,
                                       int defaultYear)
{
    return dateTime(dateText, hour, minute, inYear(defaultYear));
}

std::optional<QDateTime> parseDateTime(const QString &dateText, const QString &hour, const QString &minute,
                                       const QDate &near)
{
    return dateTime(dateText, hour, minute, nearest(near));
}

} // namespace DateInput
