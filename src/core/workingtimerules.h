#pragma once

#include <QList>
#include <QString>

// The company's working-time rules (労働時間の設定): which day of the week is the statutory
// rest day, which days the company rests besides, where a week begins, the statutory daily
// and weekly limits, and the 36 agreement's limits. A value type, so that the hour rules and
// the monitor can be handed any rules in a test and the database only stores and reads them.
// Weekdays are numbered as Qt numbers them: 1 Monday … 7 Sunday. Durations are minutes.
struct WorkingTimeRules
{
    // 法定休日: the one day of the week whose work is paid as statutory rest-day work.
    int legalRestDay = 7;
    // 所定休日: the company's other rest days, one bit per weekday (bit 1 Monday … bit 7
    // Sunday), and whether national holidays are rest days too.
    int companyRestDays = 1 << 5;
    bool holidaysAreRestDays = true;
    // The day on which the weekly limit starts counting again.
    int weekStart = 7;
    int dailyLimit = 8 * 60;
    int weeklyLimit = 40 * 60;
    // The 36 agreement (時間外・休日労働に関する協定).
    int agreementStartMonth = 4;
    int monthlyLimit = 45 * 60;
    int yearlyLimit = 360 * 60;
    bool specialClause = false;
    int specialYearlyLimit = 720 * 60;
    int monthsOverAllowed = 6;

    friend bool operator==(const WorkingTimeRules &, const WorkingTimeRules &) = default;

    bool isCompanyRestWeekday(int dayOfWeek) const
    {
        return dayOfWeek >= 1 && dayOfWeek <= 7 && (companyRestDays & (1 << (dayOfWeek - 1))) != 0;
    }
    void setCompanyRestWeekday(int dayOfWeek, bool rest)
    {
        if (dayOfWeek < 1 || dayOfWeek > 7)
            return;
        if (rest)
            companyRestDays |= 1 << (dayOfWeek - 1);
        else
            companyRestDays &= ~(1 << (dayOfWeek - 1));
    }

    // The first fault that makes the rules unusable, in the words the settings page shows,
    // or an empty text. Each limit must be positive and no larger than the law's own ceiling
    // would make sensible (a day of 24 h, a week of 7 days, a year of 12 months).
    QString problem() const;
};

namespace WorkingTime {

// The statutory limits the law fixes (労働基準法 32条, 36条 4項–6項): 8 h a day, 40 h a week
// (44 h for the small workplaces of 施行規則 25条の2), the agreement's 45 h a month and
// 360 h a year, 720 h a year under a special clause, and 100 h in a month and 80 h on
// average over 2–6 months for overtime and statutory rest-day work together.
inline constexpr int LawMonthlyCeiling = 100 * 60;
inline constexpr int LawAverageCeiling = 80 * 60;
inline constexpr int Over60 = 60 * 60;

// "日" … "土" for 7 … 6, the names the settings page and the command line use.
QString weekdayName(int dayOfWeek);

} // namespace WorkingTime
