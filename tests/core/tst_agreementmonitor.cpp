/*
 * Checks the status, figures, month lists and status words that AgreementMonitor derives from
 * monthly totals in minutes. Many rows of the status table sit on a threshold or one minute beside
 * it, so a changed comparison or a rounded average makes a row fail. endingMarch2027() dates plain
 * pairs of figures so that they end in the month status() evaluates. QtTest runs a _data slot
 * ahead of the slot it feeds, and the tests share no state.
 */
#include "agreementmonitor.h"

#include <QtTest>

using AgreementMonitor::Period;
using AgreementMonitor::Status;
using PayPeriod::YearMonth;

// QtTest keeps column values by metatype, so types used in addColumn() and QFETCH are declared
// here, outside the unnamed namespace as the macro requires.
Q_DECLARE_METATYPE(AgreementMonitor::Status)
Q_DECLARE_METATYPE(QList<AgreementMonitor::Period>)

namespace {

// Periods ending with March 2027 (the last month of an April year), the newest last, each
// "overtime/rest-day work" in minutes.
QList<Period> endingMarch2027(const QList<QPair<int, int>> &figures)
{
    QList<Period> periods;
    // Counts back from March so that the last figure lands on it: 6 figures give 3 - 6 + 1 = -2,
    // which the loop below turns into October 2026; 12 give -8, hence April 2026.
    int month = 3 - static_cast<int>(figures.size()) + 1;
    int year = 2027;
    while (month < 1) {
        month += 12;
        --year;
    }
    for (const auto &[overtime, rest] : figures) {
        periods.append({{year, month}, overtime, rest});
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return periods;
}

QList<QPair<int, int>> repeated(int count, int overtime, int rest = 0)
{
    return QList<QPair<int, int>>(count, qMakePair(overtime, rest));
}

} // namespace

class TestAgreementMonitor : public QObject
{
    Q_OBJECT

private slots:
    void status_data();
    void status();
    void figures();
    void agreementYear_data();
    void agreementYear();
    void words();
};

void TestAgreementMonitor::status_data()
{
    QTest::addColumn<bool>("specialClause");
    QTest::addColumn<int>("monthsAllowed");
    QTest::addColumn<QList<Period>>("periods");
    QTest::addColumn<Status>("expected");

    // A lone month is not judged as an average: the row with 5999 minutes expects Caution although
    // that is above the 4800 allowed for an average.
    const auto one = [](int overtime, int rest = 0) { return endingMarch2027({{overtime, rest}}); };
    // The month's overtime against 45 h (2700 min), its 80 % at 36 h (2160 min).
    QTest::newRow("month below 80 %") << false << 6 << one(2159) << Status::Ok;
    QTest::newRow("month at 80 %") << false << 6 << one(2160) << Status::Caution;
    QTest::newRow("month at the limit") << false << 6 << one(2700) << Status::Caution;
    QTest::newRow("month past the limit, no clause") << false << 6 << one(2701) << Status::Violation;
    QTest::newRow("month past the limit, special clause") << true << 6 << one(2701) << Status::Over;
    // Overtime and rest-day work together under 100 h (6000 min), 80 % at 80 h.
    QTest::newRow("O+H below 80 h") << true << 6 << one(0, 4799) << Status::Ok;
    QTest::newRow("O+H at 80 h") << true << 6 << one(0, 4800) << Status::Caution;
    QTest::newRow("O+H just under 100 h") << true << 6 << one(0, 5999) << Status::Caution;
    QTest::newRow("O+H at 100 h") << true << 6 << one(0, 6000) << Status::Violation;
    // The average over two months against 80 h, its 80 % at 64 h (3840 min).
    QTest::newRow("average below 64 h") << true << 6 << endingMarch2027({{0, 3839}, {0, 3839}}) << Status::Ok;
    // The pair sums to 7679, one minute short of 2 × 3840 = 7680. An average of 3839.5 rounded up
    // would wrongly give Caution.
    QTest::newRow("average at 64 h") << true << 6 << endingMarch2027({{0, 3840}, {0, 3839}}) << Status::Ok;
    QTest::newRow("average of both at 64 h")
        << true << 6 << endingMarch2027({{0, 3840}, {0, 3840}}) << Status::Caution;
    QTest::newRow("average at 80 h") << true << 6 << endingMarch2027({{0, 4800}, {0, 4800}})
                                     << Status::Caution;
    // The sum is 9601 against 2 × 4800 = 9600, so dividing in whole minutes would lose the excess
    // and miss the violation.
    QTest::newRow("average past 80 h")
        << true << 6 << endingMarch2027({{0, 4800}, {0, 4801}}) << Status::Violation;
    // Only the full six months break the limit: they sum to 28801 against 6 × 4800 = 28800. The
    // last five give 22802 against 24000, the last two 9302 against 9600, and the first month
    // stays just under 6000.
    QTest::newRow("six-month average past 80 h")
        << true << 6 << endingMarch2027({{0, 5999}, {0, 4500}, {0, 4500}, {0, 4500}, {0, 4500}, {0, 4802}})
        << Status::Violation;
    // The year's overtime against 360 h (21600 min), its 80 % at 288 h.
    QTest::newRow("year below 80 %") << false << 6 << endingMarch2027(repeated(12, 1439)) << Status::Ok;
    // 12 × 1440 = 17280 minutes, exactly 288 h. Each month is far below its own 2160, so the
    // yearly total alone can raise the status.
    QTest::newRow("year at 80 %") << false << 6 << endingMarch2027(repeated(12, 1440)) << Status::Caution;
    QTest::newRow("year at the limit")
        << false << 6 << endingMarch2027(repeated(12, 1800)) << Status::Caution;
    auto pastYear = repeated(12, 1800);
    // Adds one minute to April's overtime, making the year 21601 while March, the evaluated month,
    // stays ordinary.
    pastYear.first().first += 1;
    QTest::newRow("year past the limit, no clause")
        << false << 6 << endingMarch2027(pastYear) << Status::Violation;
    QTest::newRow("year past the limit, special clause")
        << true << 6 << endingMarch2027(pastYear) << Status::Over;
    // The special clause's own limits: 720 h a year (43200 min), six months over 45 h.
    QTest::newRow("special year at the limit")
        << true << 12 << endingMarch2027(repeated(12, 3600)) << Status::Over;
    auto pastSpecial = repeated(12, 3600);
    pastSpecial.first().first += 1;
    QTest::newRow("special year past the limit")
        << true << 12 << endingMarch2027(pastSpecial) << Status::Violation;
    // April to September are over 45 h and March has no work. The year's 6 × 2701 = 16206 stays
    // below 17280, so the Caution comes from having used up the six months allowed.
    auto sixOver = repeated(6, 2701) + repeated(6, 0);
    QTest::newRow("six months over, the last ordinary")
        << true << 6 << endingMarch2027(sixOver) << Status::Caution;
    QTest::newRow("six months over, the last one of them")
        << true << 6 << endingMarch2027(repeated(6, 0) + repeated(6, 2701)) << Status::Over;
    // The seventh month over exceeds the allowance of six. The year's 18907 minutes are still
    // under 21600, so no other limit explains the violation.
    QTest::newRow("seven months over")
        << true << 6 << endingMarch2027(repeated(5, 0) + repeated(7, 2701)) << Status::Violation;
    QTest::newRow("nothing at all") << false << 6 << QList<Period>{} << Status::Ok;
}

void TestAgreementMonitor::status()
{
    QFETCH(bool, specialClause);
    QFETCH(int, monthsAllowed);
    QFETCH(QList<Period>, periods);
    QFETCH(Status, expected);
    // Only the clause and its month count come from the row. The start month keeps its default,
    // and the yearly rows need that to be April for all twelve months to count.
    WorkingTimeRules rules;
    rules.specialClause = specialClause;
    rules.monthsOverAllowed = monthsAllowed;
    const AgreementMonitor::Figures f = AgreementMonitor::evaluate({2027, 3}, periods, rules);
    QCOMPARE(f.status, expected);
    // Every status but ok says why.
    QCOMPARE(f.reasons.isEmpty(), expected == Status::Ok);
}

void TestAgreementMonitor::figures()
{
    WorkingTimeRules rules;
    rules.specialClause = true;
    // Months of the year before April 2026 count for the averages, not for the year.
    const QList<Period> periods{
        {{2026, 2}, 3000, 600}, {{2026, 3}, 2800, 0}, {{2026, 4}, 2900, 0}, {{2026, 5}, 1000, 480}};
    const AgreementMonitor::Figures f = AgreementMonitor::evaluate({2026, 5}, periods, rules);
    QCOMPARE(f.overtime, 1000);
    QCOMPARE(f.overtimeAndRest, 1480);
    // Averages ending with May: 2 months 2190, 3 months 2393.3, 4 months 2695, 5 and 6 lower.
    QCOMPARE(f.bestAverageSum, qint64(10780));
    // The best average is kept as a sum and a count, so nothing is lost to division: 3600 + 2800 +
    // 2900 + 1480 = 10780 over 4 months is 2695.
    QCOMPARE(f.bestAverageCount, 4);
    QCOMPARE(f.yearOvertime, 3900);
    // February and March 2026 are above 2700 as well, but belong to the year before; April's 2900
    // is the one that counts.
    QCOMPARE(f.monthsOver, 1);
    QCOMPARE(f.status, Status::Ok);
}

void TestAgreementMonitor::agreementYear_data()
{
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("startYear");
    QTest::addColumn<int>("firstNeededYear");
    QTest::addColumn<int>("firstNeededMonth");
    QTest::addColumn<int>("needed");
    QTest::newRow("April year, March") << 4 << 2027 << 3 << 2026 << 2026 << 4 << 12;
    // The list must reach back to the start of the year or five months before the given one,
    // whichever is earlier. For April the averages decide, so it begins in November 2025; for
    // March the year's start does.
    QTest::newRow("April year, April") << 4 << 2026 << 4 << 2026 << 2025 << 11 << 6;
    QTest::newRow("January year, December") << 1 << 2026 << 12 << 2026 << 2026 << 1 << 12;
    QTest::newRow("October year, September") << 10 << 2026 << 9 << 2025 << 2025 << 10 << 12;
}

void TestAgreementMonitor::agreementYear()
{
    QFETCH(int, startMonth);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, startYear);
    QFETCH(int, firstNeededYear);
    QFETCH(int, firstNeededMonth);
    QFETCH(int, needed);
    WorkingTimeRules rules;
    rules.agreementStartMonth = startMonth;
    QCOMPARE(AgreementMonitor::agreementYearStart({year, month}, rules), (YearMonth{startYear, startMonth}));
    const QList<YearMonth> months = AgreementMonitor::monthsNeeded({year, month}, rules);
    // A wrong size ends the test here, so first() and last() below are not called on an empty
    // list.
    QCOMPARE(months.size(), needed);
    QCOMPARE(months.first(), (YearMonth{firstNeededYear, firstNeededMonth}));
    QCOMPARE(months.last(), (YearMonth{year, month}));
}

void TestAgreementMonitor::words()
{
    QCOMPARE(AgreementMonitor::statusWord(Status::Ok), QStringLiteral("ok"));
    QCOMPARE(AgreementMonitor::statusWord(Status::Caution), QStringLiteral("caution"));
    QCOMPARE(AgreementMonitor::statusWord(Status::Over), QStringLiteral("over"));
    QCOMPARE(AgreementMonitor::statusWord(Status::Violation), QStringLiteral("violation"));
}

QTEST_APPLESS_MAIN(TestAgreementMonitor)
#include "tst_agreementmonitor.moc"
