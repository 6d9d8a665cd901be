/*
 * Validates a set of working-time rules and names weekdays, without changing any state.
 */
#include "workingtimerules.h"

#include <QStringList>

// The checks stop at the first failure, so a second fault shows only once the first has been
// corrected.
QString WorkingTimeRules::problem() const
{
    if (legalRestDay < 1 || legalRestDay > 7)
        return QStringLiteral("法定休日の曜日を選択してください。");
    if (weekStart < 1 || weekStart > 7)
        return QStringLiteral("週の起算日を選択してください。");
    if (dailyLimit <= 0 || dailyLimit > 24 * 60)
        return QStringLiteral("1日の法定労働時間は0時間を超え24時間以下で入力してください。");
    if (weeklyLimit <= 0 || weeklyLimit > 7 * 24 * 60)
        return QStringLiteral("1週の法定労働時間は0時間を超え168時間以下で入力してください。");
    if (agreementStartMonth < 1 || agreementStartMonth > 12)
        return QStringLiteral("36協定の起算月を選択してください。");
    if (monthlyLimit <= 0)
        return QStringLiteral("36協定の月の限度時間を入力してください。");
    if (yearlyLimit <= 0)
        return QStringLiteral("36協定の年の限度時間を入力してください。");
    // The yearly ceiling and the month count matter only with the special clause; without it,
    // out-of-range values left in them pass.
    if (specialClause) {
        if (specialYearlyLimit < yearlyLimit)
            return QStringLiteral("特別条項の年の上限は年の限度時間以上で入力してください。");
        if (monthsOverAllowed < 0 || monthsOverAllowed > 12)
            return QStringLiteral("限度時間を超えられる月数は0から12で入力してください。");
    }
    return {};
}

namespace WorkingTime {

QString weekdayName(int dayOfWeek)
{
    static const QStringList names{QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                   QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
                                   QStringLiteral("日")};
    // A number outside 1 to 7 gives an empty text; 7 reads index 6, "日".
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? names.at(dayOfWeek - 1) : QString();
}

} // namespace WorkingTime
