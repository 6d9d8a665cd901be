#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

// Japan's national holidays as the law on national holidays (国民の祝日に関する法律) makes
// them: the fixed days, the Monday holidays, the two equinox days, the substitute holiday
// (振替休日, 3条2項) and the citizens' holiday between two holidays (国民の休日, 3条3項), with
// the days that other laws added or moved: the imperial ceremonies, the accession in 2019 and
// the Olympic years 2020 and 2021. The Cabinet Office fixes each equinox day only a year
// ahead, in February; the usual astronomical formula gives the same days for every year it
// has published and is what the calendar makes of the years not yet published.
namespace JapaneseHolidays {

struct Holiday
{
    QDate date;
    QString name;

    friend bool operator==(const Holiday &, const Holiday &) = default;
};

// The law came into force on 20 July 1948; the equinox formula holds up to 2150.
inline constexpr int FirstYear = 1948;
inline constexpr int LastYear = 2150;

// The holidays of the year in date order; empty outside FirstYear..LastYear.
QList<Holiday> ofYear(int year);

// The day of March and of September of the equinox days.
int vernalEquinoxDay(int year);
int autumnalEquinoxDay(int year);

inline const QString SubstituteName = QStringLiteral("振替休日");
inline const QString CitizensName = QStringLiteral("国民の休日");

} // namespace JapaneseHolidays

// The holidays the program goes by: the law's own, except for the years of an imported list
// (the Cabinet Office's syukujitsu.csv), which replaces them whole for each year it covers,
// so that a day the government adds or moves by a special law is taken as published.
class HolidayCalendar
{
public:
    HolidayCalendar() = default;
    explicit HolidayCalendar(const QList<JapaneseHolidays::Holiday> &imported);

    QList<JapaneseHolidays::Holiday> ofYear(int year) const;
    // The holidays from first to last, both included, in date order.
    QList<JapaneseHolidays::Holiday> between(const QDate &first, const QDate &last) const;
    // The holiday's name, or an empty text on an ordinary day.
    QString nameOf(const QDate &date) const;
    bool isHoliday(const QDate &date) const { return !nameOf(date).isEmpty(); }
    // Whether the year's holidays come from the imported list.
    bool isImported(int year) const { return m_imported.contains(year); }

private:
    const QMap<QDate, QString> &year(int year) const;

    QMap<int, QMap<QDate, QString>> m_imported;
    // The law's years asked so far; a calendar lives for one computation.
    mutable QMap<int, QMap<QDate, QString>> m_computed;
};
