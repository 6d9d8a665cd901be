#pragma once

#include "japaneseholidays.h"
#include "workingtimerules.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The hours that the wage ledger records apart (労働基準法 37条, 施行規則 54条 1項 6号): late-night
// work 22:00–05:00, work on the statutory rest day and statutory overtime beyond the daily
// and weekly limits, with the hours within the limits and the work on the company's other
// rest days beside them. Everything is counted in whole minutes, so that the sums of a
// month are exact; the punches carry whole minutes already.
namespace WorkingHours {

// A card as stored: its day, both punches (invalid when missing), and the durations in hours.
struct Card
{
    QDate date;
    QDateTime in;
    QDateTime out;
    std::optional<double> workHours;   // KINMU_TIME
    std::optional<double> breakHours;  // KYUKEI_TIME
    std::optional<double> actualHours; // JITSUDO_TIME
};

// What the day is, for the hour rules and for the colours of the card sheet.
struct DayKind
{
    bool saturday = false;
    bool sunday = false;
    QString holiday;          // the national holiday's name, empty on other days
    bool legalRest = false;   // the statutory rest day (法定休日)
    bool companyRest = false; // a rest day of the company that is not the statutory one
};

DayKind dayKind(const QDate &date, const WorkingTimeRules &rules, const HolidayCalendar &calendar);

// One card's figures in minutes. An incomplete card (only one punch, or an arrival after
// the leaving) has complete false and every figure 0.
struct CardHours
{
    bool complete = false;
    int actual = 0;         // A: the actual working time, never below 0
    int night = 0;          // N: 深夜
    int legalRest = 0;      // H: 法定休日労働
    int dailyOvertime = 0;  // the part of O beyond the daily limit
    int weeklyOvertime = 0; // the part of O beyond the weekly limit
    int withinLimits = 0;   // 法定内: A − O on the other days
    int companyRest = 0;    // 所定休日労働 (informational, also in 法定内 or O)

    int overtime() const { return dailyOvertime + weeklyOvertime; }
    friend bool operator==(const CardHours &, const CardHours &) = default;
};

// A duration in hours as whole minutes, through the cards' four-decimal fixed point
// (0.1667 h is 10 minutes); a missing value is 0.
int minutes(std::optional<double> hours);

// The night part of a span: its overlap with 22:00–05:00 of every day it touches, less the
// break that cannot lie in the day part. Minutes of the times only; seconds are dropped.
int nightMinutes(const QDateTime &in, const QDateTime &out, int breakMinutes);

// The first day of the week that holds the date.
QDate weekStart(const QDate &date, const WorkingTimeRules &rules);

// The figures of each card, in the order given. The weekly limit is counted within each
// week in date order, so the cards must include those of the week's days before the period
// the caller shows (from weekStart of its first day); their own figures are returned too.
QList<CardHours> compute(const QList<Card> &cards, const WorkingTimeRules &rules,
                         const HolidayCalendar &calendar);

// The sums of a pay period.
struct Summary
{
    int daysArrived = 0; // days with an arrival, complete or not
    int actual = 0;
    int withinLimits = 0;
    int overtime = 0;
    int night = 0;
    int legalRest = 0;
    int companyRest = 0;

    // 時間外 beyond 60 hours in the period, paid at +50 % (37条 1項 ただし書).
    int overtimeBeyond60() const { return std::max(0, overtime - WorkingTime::Over60); }
    friend bool operator==(const Summary &, const Summary &) = default;
};

// The sums of the cards dated first..last; cards outside count only towards the weeks.
Summary summarize(const QList<Card> &cards, const QList<CardHours> &hours, const QDate &first,
                  const QDate &last);

// Hours with two decimals, rounded half up ("7.50"), or whole minutes ("450"); a value of
// numerator / denominator minutes, so that an average needs no floating point.
QString hoursText(qint64 numerator, qint64 denominator = 1);
QString minutesText(qint64 numerator, qint64 denominator = 1);
// "7:30", hours and minutes of whole minutes, for the windows in display mode 60.
QString clockText(int minutes);

} // namespace WorkingHours
