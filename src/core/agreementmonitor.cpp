/*
 * Judges one pay period against the overtime limits and words the reasons. evaluate() indexes the
 * given periods by a running month number and derives from them the period's own sum, the worst
 * average of 2 to 6 periods and the agreement year's totals. It then sorts each finding into
 * violation, over or caution, and the gravest list that is not empty sets the status.
 * monthsNeeded() names the same months that evaluate() looks up, so periods should be gathered by
 * it first. Nothing is kept between calls.
 */
#include "agreementmonitor.h"

#include <QMap>

#include <algorithm>

namespace AgreementMonitor {

namespace {

// Numbers months without a gap, so that stepping back over New Year is plain subtraction: 2021-03
// gives 2021 * 12 + 2 = 24254, and 24254 - 3 is 2020-12.
int key(const PayPeriod::YearMonth &month)
{
    return month.year * 12 + (month.month - 1);
}

PayPeriod::YearMonth fromKey(int key)
{
    return {key / 12, key % 12 + 1};
}

// "reaches 80 %" of a limit, in whole numbers: 5·x ≥ 4·limit.
bool reaches80(qint64 value, qint64 limit)
{
    return limit > 0 && 5 * value >= 4 * limit;
}

// Whole hours stand without a decimal, others with one: 2700 minutes give "45", 2730 give "45.5".
QString hours(qint64 minutes)
{
    return minutes % 60 == 0 ? QString::number(minutes / 60)
                             : QString::number(static_cast<double>(minutes) / 60.0, 'f', 1);
}

} // namespace

PayPeriod::YearMonth agreementYearStart(const PayPeriod::YearMonth &month, const WorkingTimeRules &rules)
{
    // The clamp keeps a start month outside 1..12 from yielding a month that does not exist. With
    // a start in April, 2021-03 belongs to the year from 2020-04 and 2021-04 opens a new one.
    const int start = std::clamp(rules.agreementStartMonth, 1, 12);
    return {month.month >= start ? month.year : month.year - 1, start};
}

QList<PayPeriod::YearMonth> monthsNeeded(const PayPeriod::YearMonth &month, const WorkingTimeRules &rules)
{
    const int last = key(month);
    // The earlier of the two starts wins. With a year from April, 2021-04 still needs 2020-11
    // onwards for the averages, while 2021-03 needs all twelve months from 2020-04.
    const int first = std::min(last - 5, key(agreementYearStart(month, rules)));
    QList<PayPeriod::YearMonth> months;
    for (int k = first; k <= last; ++k)
        months.append(fromKey(k));
    return months;
}

Figures evaluate(const PayPeriod::YearMonth &month, const QList<Period> &periods,
                 const WorkingTimeRules &rules)
{
    // If a month is given twice, the later entry replaces the earlier one. A lookup that finds
    // nothing yields a Period of zeros.
    QMap<int, Period> byKey;
    for (const Period &period : periods)
        byKey.insert(key(period.month), period);
    const int p = key(month);

    Figures f;
    f.month = month;
    const Period current = byKey.value(p);
    f.overtime = current.overtime;
    f.overtimeAndRest = current.overtime + current.legalRest;

    // The sum starts with P alone and gains one older period per round. One period by itself is no
    // average, so comparing starts at two. On a tie the shorter stretch stays, and without any
    // hours the result is 0 over 2.
    qint64 sum = f.overtimeAndRest;
    f.bestAverageSum = 0;
    f.bestAverageCount = 2;
    for (int count = 2; count <= 6; ++count) {
        const Period older = byKey.value(p - count + 1);
        sum += older.overtime + older.legalRest;
        // sum / count > best / bestCount, without division.
        if (sum * f.bestAverageCount > f.bestAverageSum * count) {
            f.bestAverageSum = sum;
            f.bestAverageCount = count;
        }
    }

    for (int k = key(agreementYearStart(month, rules)); k <= p; ++k) {
        const Period period = byKey.value(k);
        f.yearOvertime += period.overtime;
        if (period.overtime > rules.monthlyLimit)
            ++f.monthsOver;
    }

    QStringList violation;
    QStringList over;
    QStringList caution;
    const qint64 averageTimesCount = f.bestAverageSum;
    // The limit is multiplied by the count instead of dividing the sum, so no fraction is lost.
    // Three periods of 90, 60 and 90 hours make 14400 minutes, exactly 3 * 4800, and do not exceed
    // an 80-hour average.
    const qint64 averageLimit = qint64(WorkingTime::LawAverageCeiling) * f.bestAverageCount;

    // Reaching this ceiling is already a violation, whereas the average and the agreement's own
    // limits must be exceeded.
    if (f.overtimeAndRest >= WorkingTime::LawMonthlyCeiling)
        violation << QStringLiteral("時間外・休日労働が月100時間以上です。");
    else if (reaches80(f.overtimeAndRest, WorkingTime::LawMonthlyCeiling))
        caution << QStringLiteral("時間外・休日労働が月100時間の8割に達しています。");

    if (averageTimesCount > averageLimit)
        violation
            << QStringLiteral("時間外・休日労働の%1か月平均が80時間を超えています。").arg(f.bestAverageCount);
    else if (reaches80(averageTimesCount, averageLimit))
        caution << QStringLiteral("時間外・休日労働の%1か月平均が80時間の8割に達しています。")
                       .arg(f.bestAverageCount);

    const QString monthText = QStringLiteral("時間外労働が月の限度時間%1時間").arg(hours(rules.monthlyLimit));
    const QString yearText = QStringLiteral("年の時間外労働が限度時間%1時間").arg(hours(rules.yearlyLimit));
    // The same excess is only "over" with the special clause and a violation without it. The 8割
    // warning starts at four fifths: for 2700 minutes at 2160.
    if (f.overtime > rules.monthlyLimit) {
        if (rules.specialClause)
            over << monthText + QStringLiteral("を超えています（特別条項）。");
        else
            violation << monthText + QStringLiteral("を超えています（特別条項なし）。");
    } else if (reaches80(f.overtime, rules.monthlyLimit)) {
        caution << monthText + QStringLiteral("の8割に達しています。");
    }
    if (f.yearOvertime > rules.yearlyLimit) {
        if (rules.specialClause)
            over << yearText + QStringLiteral("を超えています（特別条項）。");
        else
            violation << yearText + QStringLiteral("を超えています（特別条項なし）。");
    } else if (reaches80(f.yearOvertime, rules.yearlyLimit)) {
        caution << yearText + QStringLiteral("の8割に達しています。");
    }
    // These limits apply only with the clause. The yearly caution waits until the ordinary yearly
    // limit is passed, as below it the ordinary check does the warning. With six months allowed,
    // the fifth brings the caution and the seventh the violation. With none allowed, the first is
    // a violation.
    if (rules.specialClause) {
        if (f.yearOvertime > rules.specialYearlyLimit)
            violation << QStringLiteral("年の時間外労働が特別条項の上限%1時間を超えています。")
                             .arg(hours(rules.specialYearlyLimit));
        else if (f.yearOvertime > rules.yearlyLimit && reaches80(f.yearOvertime, rules.specialYearlyLimit))
            caution << QStringLiteral("年の時間外労働が特別条項の上限%1時間の8割に達しています。")
                           .arg(hours(rules.specialYearlyLimit));
        if (f.monthsOver > rules.monthsOverAllowed)
            violation << QStringLiteral("限度時間を超えた月が%1か月あり、%2か月を超えています。")
                             .arg(f.monthsOver)
                             .arg(rules.monthsOverAllowed);
        else if (f.monthsOver > 0 && reaches80(f.monthsOver, rules.monthsOverAllowed))
            caution << QStringLiteral("限度時間を超えた月が%1か月あります（上限%2か月）。")
                           .arg(f.monthsOver)
                           .arg(rules.monthsOverAllowed);
    }

    // One violation outweighs any number of lesser findings. The reasons still hold all three
    // lists, gravest first.
    if (!violation.isEmpty())
        f.status = Status::Violation;
    else if (!over.isEmpty())
        f.status = Status::Over;
    else if (!caution.isEmpty())
        f.status = Status::Caution;
    f.reasons = violation + over + caution;
    return f;
}

QString statusWord(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("ok");
    case Status::Caution:
        return QStringLiteral("caution");
    case Status::Over:
        return QStringLiteral("over");
    case Status::Violation:
        return QStringLiteral("violation");
    }
    return {};
}

QString statusLabel(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("正常");
    case Status::Caution:
        return QStringLiteral("注意");
    case Status::Over:
        return QStringLiteral("超過");
    case Status::Violation:
        return QStringLiteral("違反");
    }
    return {};
}

} // namespace AgreementMonitor
