#include "japaneseholidays.h"

#include <cmath>

namespace JapaneseHolidays {

namespace {

// The n-th Monday of the month (the Monday holidays of 2000 and 2003).
QDate nthMonday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    const int toMonday = (8 - first.dayOfWeek()) % 7;
    return first.addDays(toMonday + 7 * (n - 1));
}

// The usual approximation of the equinox instants, fitted for three ranges of years.
int equinoxDay(int year, double base1900, double base1980, double base2100)
{
    const double base = year < 1980 ? base1900 : year < 2100 ? base1980 : base2100;
    const int leapBase = year < 1980 ? 1983 : 1980;
    const double day = base + 0.242194 * (year - 1980) - std::trunc((year - leapBase) / 4.0);
    return static_cast<int>(std::floor(day));
}

// The holidays proper (国民の祝日) of the year, before the two rules that make days off
// from them; the dates these laws added (皇室の慶弔, 即位) count as holidays proper too.
QMap<QDate, QString> holidaysProper(int year)
{
    QMap<QDate, QString> days;
    auto add = [&](int month, int day, const char *name) {
        const QDate date(year, month, day);
        // The law began on 20 July 1948; the days before it in that year were not yet holidays.
        if (date >= QDate(1948, 7, 20))
            days.insert(date, QString::fromUtf8(name));
    };
    auto addDate = [&](const QDate &date, const char *name) { add(date.month(), date.day(), name); };

    add(1, 1, "元日");
    if (year >= 2000)
        addDate(nthMonday(year, 1, 2), "成人の日");
    else
        add(1, 15, "成人の日");
    if (year >= 1967)
        add(2, 11, "建国記念の日");
    if (year >= 2020)
        add(2, 23, "天皇誕生日");
    add(3, vernalEquinoxDay(year), "春分の日");
    if (year >= 2007)
        add(4, 29, "昭和の日");
    else if (year >= 1989)
        add(4, 29, "みどりの日");
    else
        add(4, 29, "天皇誕生日");
    add(5, 3, "憲法記念日");
    if (year >= 2007)
        add(5, 4, "みどりの日");
    add(5, 5, "こどもの日");
    // 海の日, スポーツの日 and 山の日 moved for the Tokyo Olympics (平成三十二年東京オリンピック
    // 競技大会・東京パラリンピック競技大会特別措置法, amended in 2020 for the postponed games).
    if (year == 2020)
        add(7, 23, "海の日");
    else if (year == 2021)
        add(7, 22, "海の日");
    else if (year >= 2003)
        addDate(nthMonday(year, 7, 3), "海の日");
    else if (year >= 1996)
        add(7, 20, "海の日");
    if (year == 2020)
        add(8, 10, "山の日");
    else if (year == 2021)
        add(8, 8, "山の日");
    else if (year >= 2016)
        add(8, 11, "山の日");
    if (year >= 2003)
        addDate(nthMonday(year, 9, 3), "敬老の日");
    else if (year >= 1966)
        add(9, 15, "敬老の日");
    add(9, autumnalEquinoxDay(year), "秋分の日");
    if (year == 2020)
        add(7, 24, "スポーツの日");
    else if (year == 2021)
        add(7, 23, "スポーツの日");
    else if (year >= 2020)
        addDate(nthMonday(year, 10, 2), "スポーツの日");
    else if (year >= 2000)
        addDate(nthMonday(year, 10, 2), "体育の日");
    else if (year >= 1966)
        add(10, 10, "体育の日");
    add(11, 3, "文化の日");
    add(11, 23, "勤労感謝の日");
    if (year >= 1989 && year <= 2018)
        add(12, 23, "天皇誕生日");

    // Days of the imperial ceremonies, each made a holiday by a law of its own.
    if (year == 1959)
        add(4, 10, "皇太子明仁親王の結婚の儀");
    if (year == 1989)
        add(2, 24, "昭和天皇の大喪の礼");
    if (year == 1990)
        add(11, 12, "即位礼正殿の儀");
    if (year == 1993)
        add(6, 9, "皇太子徳仁親王の結婚の儀");
    if (year == 2019) {
        add(5, 1, "天皇の即位の日");
        add(10, 22, "即位礼正殿の儀の行われる日");
    }
    return days;
}

// The substitute holiday began on 12 April 1973; from 2007 it is the first day after a
// Sunday holiday that is no holiday itself, before that only the Monday.
const QDate SubstituteStart(1973, 4, 12);
const QDate Amendment2007(2007, 1, 1);
// The citizens' holiday began on 27 December 1985.
const QDate CitizensStart(1985, 12, 27);

QMap<QDate, QString> computeYear(int year)
{
    if (year < FirstYear || year > LastYear)
        return {};
    // A substitute that fell into the next year would be lost here; no holiday lies on
    // 31 December, so none does.
    QMap<QDate, QString> proper = holidaysProper(year);
    QMap<QDate, QString> result = proper;

    for (auto it = proper.cbegin(); it != proper.cend(); ++it) {
        const QDate day = it.key();
        if (day < SubstituteStart || day.dayOfWeek() != 7)
            continue;
        QDate next = day.addDays(1);
        if (day >= Amendment2007) {
            while (proper.contains(next))
                next = next.addDays(1);
        } else if (proper.contains(next)) {
            continue;
        }
        if (next.year() == year)
            result.insert(next, SubstituteName);
    }

    for (auto it = proper.cbegin(); it != proper.cend(); ++it) {
        const QDate between = it.key().addDays(1);
        if (between < CitizensStart || proper.contains(between) || !proper.contains(between.addDays(1)))
            continue;
        if (result.contains(between))
            continue; // already the substitute holiday
        // Before 2007 a Sunday between two holidays stayed an ordinary Sunday.
        if (between < Amendment2007 && between.dayOfWeek() == 7)
            continue;
        result.insert(between, CitizensName);
    }
    return result;
}

} // namespace

int vernalEquinoxDay(int year)
{
    return equinoxDay(year, 20.8357, 20.8431, 21.8510);
}

int autumnalEquinoxDay(int year)
{
    return equinoxDay(year, 23.2588, 23.2488, 24.2488);
}

QList<Holiday> ofYear(int year)
{
    QList<Holiday> list;
    const QMap<QDate, QString> days = computeYear(year);
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

} // namespace JapaneseHolidays

HolidayCalendar::HolidayCalendar(const QList<JapaneseHolidays::Holiday> &imported)
{
    for (const JapaneseHolidays::Holiday &holiday : imported)
        if (holiday.date.isValid())
            m_imported[holiday.date.year()].insert(holiday.date, holiday.name);
}

const QMap<QDate, QString> &HolidayCalendar::year(int year) const
{
    const auto imported = m_imported.constFind(year);
    if (imported != m_imported.cend())
        return *imported;
    auto computed = m_computed.find(year);
    if (computed == m_computed.end()) {
        QMap<QDate, QString> days;
        for (const JapaneseHolidays::Holiday &holiday : JapaneseHolidays::ofYear(year))
            days.insert(holiday.date, holiday.name);
        computed = m_computed.insert(year, days);
    }
    return *computed;
}

QList<JapaneseHolidays::Holiday> HolidayCalendar::ofYear(int year) const
{
    QList<JapaneseHolidays::Holiday> list;
    const QMap<QDate, QString> &days = this->year(year);
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

QList<JapaneseHolidays::Holiday> HolidayCalendar::between(const QDate &first, const QDate &last) const
{
    QList<JapaneseHolidays::Holiday> list;
    if (!first.isValid() || !last.isValid())
        return list;
    for (int y = first.year(); y <= last.year(); ++y)
        for (const JapaneseHolidays::Holiday &holiday : ofYear(y))
            if (holiday.date >= first && holiday.date <= last)
                list.append(holiday);
    return list;
}

QString HolidayCalendar::nameOf(const QDate &date) const
{
    if (!date.isValid())
        return {};
    return year(date.year()).value(date);
}
