#include "workinghours.h"

#include "cardrules.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace WorkingHours {

namespace {

constexpr qint64 MinutesPerDay = 24 * 60;
constexpr qint64 NightStart = 22 * 60; // 22:00 of a day
constexpr qint64 NightEnd = 29 * 60;   // 05:00 of the next

// Minutes since the start of the Julian day count: a line on which spans can be compared.
qint64 minuteOf(const QDateTime &value)
{
    return value.date().toJulianDay() * MinutesPerDay + value.time().hour() * 60 + value.time().minute();
}

// Half up for the non-negative values these figures are; a negative one rounds toward zero
// from the other side the same way.
qint64 roundedQuotient(qint64 numerator, qint64 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (numerator >= 0)
        return (2 * numerator + denominator) / (2 * denominator);
    return -((2 * -numerator + denominator) / (2 * denominator));
}

} // namespace

int minutes(std::optional<double> hours)
{
    if (!hours)
        return 0;
    const qint64 fixed = CardRules::toFixed(*hours); // ten-thousandths of an hour
    return static_cast<int>(roundedQuotient(fixed * 60, 10000));
}

int nightMinutes(const QDateTime &in, const QDateTime &out, int breakMinutes)
{
    if (!in.isValid() || !out.isValid())
        return 0;
    const qint64 from = minuteOf(in);
    const qint64 to = minuteOf(out);
    if (to <= from)
        return 0;
    qint64 overlap = 0;
    // Each night begins at 22:00 of a day; the one of the day before the arrival reaches
    // into the arrival's morning.
    for (qint64 day = in.date().toJulianDay() - 1; day <= out.date().toJulianDay(); ++day) {
        const qint64 start = day * MinutesPerDay + NightStart;
        const qint64 end = day * MinutesPerDay + NightEnd;
        overlap += std::max<qint64>(0, std::min(to, end) - std::max(from, start));
    }
    // The break is taken in the day part as far as that part reaches; only what is left of
    // it shortens the night.
    const qint64 dayPart = (to - from) - overlap;
    const qint64 breakInNight = std::max<qint64>(0, breakMinutes - dayPart);
    return static_cast<int>(std::max<qint64>(0, overlap - breakInNight));
}

QDate weekStart(const QDate &date, const WorkingTimeRules &rules)
{
    if (!date.isValid())
        return {};
    const int back = (date.dayOfWeek() - rules.weekStart + 7) % 7;
    return date.addDays(-back);
}

DayKind dayKind(const QDate &date, const WorkingTimeRules &rules, const HolidayCalendar &calendar)
{
    DayKind kind;
    if (!date.isValid())
        return kind;
    const int weekday = date.dayOfWeek();
    kind.saturday = weekday == 6;
    kind.sunday = weekday == 7;
    kind.holiday = calendar.nameOf(date);
    kind.legalRest = weekday == rules.legalRestDay;
    kind.companyRest = !kind.legalRest && (rules.isCompanyRestWeekday(weekday) ||
                                           (rules.holidaysAreRestDays && !kind.holiday.isEmpty()));
    return kind;
}

QList<CardHours> compute(const QList<Card> &cards, const WorkingTimeRules &rules,
                         const HolidayCalendar &calendar)
{
    QList<CardHours> result(cards.size());
    QList<int> order(cards.size());
    std::iota(order.begin(), order.end(), 0);
    // Weekly overtime belongs to the card on which the week's sum passes the limit, so the
    // cards are added in the order they were worked.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (cards.at(a).date != cards.at(b).date)
            return cards.at(a).date < cards.at(b).date;
        return cards.at(a).in < cards.at(b).in;
    });

    QMap<QDate, int> weekSums;
    for (const int index : order) {
        const Card &card = cards.at(index);
        CardHours &hours = result[index];
        if (!card.date.isValid() || !card.in.isValid() || !card.out.isValid() || card.in > card.out)
            continue;
        const int work = card.workHours ? minutes(card.workHours)
                                        : static_cast<int>(minuteOf(card.out) - minuteOf(card.in));
        const int brk = minutes(card.breakHours);
        const int actual = card.actualHours ? minutes(card.actualHours) : work - brk;
        hours.complete = true;
        // A break longer than the work leaves no hours; it takes none from other cards.
        hours.actual = std::max(0, actual);
        hours.night = nightMinutes(card.in, card.out, brk);

        const DayKind kind = dayKind(card.date, rules, calendar);
        if (kind.legalRest) {
            // 35条 work: paid at +35 %, and outside the daily and weekly counts.
            hours.legalRest = hours.actual;
            continue;
        }
        if (kind.companyRest)
            hours.companyRest = hours.actual;
        hours.dailyOvertime = std::max(0, hours.actual - rules.dailyLimit);
        const int counted = hours.actual - hours.dailyOvertime;
        int &sum = weekSums[weekStart(card.date, rules)];
        const int before = sum;
        sum += counted;
        hours.weeklyOvertime = std::max(0, sum - std::max(before, rules.weeklyLimit));
        hours.withinLimits = hours.actual - hours.overtime();
    }
    return result;
}

Summary summarize(const QList<Card> &cards, const QList<CardHours> &hours, const QDate &first,
                  const QDate &last)
{
    Summary summary;
    QSet<QDate> arrived;
    for (int i = 0; i < cards.size() && i < hours.size(); ++i) {
        const Card &card = cards.at(i);
        if (!card.date.isValid() || card.date < first || card.date > last)
            continue;
        if (card.in.isValid())
            arrived.insert(card.date);
        const CardHours &h = hours.at(i);
        summary.actual += h.actual;
        summary.withinLimits += h.withinLimits;
        summary.overtime += h.overtime();
        summary.night += h.night;
        summary.legalRest += h.legalRest;
        summary.companyRest += h.companyRest;
    }
    summary.daysArrived = static_cast<int>(arrived.size());
    return summary;
}

QString hoursText(qint64 numerator, qint64 denominator)
{
    const qint64 hundredths = roundedQuotient(numerator * 100, denominator * 60);
    const qint64 whole = std::abs(hundredths);
    return QStringLiteral("%1%2.%3")
        .arg(hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString minutesText(qint64 numerator, qint64 denominator)
{
    return QString::number(roundedQuotient(numerator, denominator));
}

QString clockText(int minutes)
{
    const int whole = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 60)
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace WorkingHours
