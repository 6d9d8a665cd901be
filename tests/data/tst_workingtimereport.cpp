#include "clocklogerror.h"
#include "datetimes.h"
#include "testdatabase.h"
#include "workingtimereport.h"
#include "workingtimestore.h"

#include <QtTest>

namespace {

QDateTime at(const QDate &date, int hour, int minute = 0)
{
    return DateTimes::make(date, QTime(hour, minute));
}

// The first employee's weeks around the start of April 2026 (Sunday weeks, closing at the
// month's end): Monday and Tuesday in March, Wednesday to Friday in April make 40 hours, so
// Saturday's four are overtime; Sunday is the statutory rest day; Monday is a night shift;
// Tuesday has only an arrival. A day of overtime early in March, and a retired employee with
// a card in April.
void seed(const TestDatabase &db)
{
    db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
    db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), {}, true);
    db.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), {}, true);
    db.addEmployee(4, QStringLiteral("0004"), QStringLiteral("高橋 次郎"));
    db.addCard(1, QDate(2026, 3, 2), at(QDate(2026, 3, 2), 9), at(QDate(2026, 3, 2), 20), 1.0);
    for (QDate day(2026, 3, 30); day <= QDate(2026, 4, 3); day = day.addDays(1))
        db.addCard(1, day, at(day, 9), at(day, 18), 1.0);
    db.addCard(1, QDate(2026, 4, 4), at(QDate(2026, 4, 4), 9), at(QDate(2026, 4, 4), 13), 0.0);
    db.addCard(1, QDate(2026, 4, 5), at(QDate(2026, 4, 5), 9), at(QDate(2026, 4, 5), 18), 1.0);
    db.addCard(1, QDate(2026, 4, 6), at(QDate(2026, 4, 6), 22), at(QDate(2026, 4, 7), 7), 1.0);
    db.addCard(1, QDate(2026, 4, 7), at(QDate(2026, 4, 7), 9));
    db.addCard(1, QDate(2026, 4, 8)); // a blank card of the sheet
    db.addCard(2, QDate(2026, 4, 10), at(QDate(2026, 4, 10), 9), at(QDate(2026, 4, 10), 18), 1.0);
    db.addCard(3, QDate(2026, 2, 10), at(QDate(2026, 2, 10), 9), at(QDate(2026, 2, 10), 18), 1.0);
}

} // namespace

class TestWorkingTimeReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }
    void rulesAreStored();
    void importedHolidaysReplaceTheirYears();
    void rulesAndHolidaysReadTogether();
    void unencodableHolidayWritesNothing();
    void monthSummaries();
    void agreementFigures();
    void sheetFiguresMatchTheReport();
};

void TestWorkingTimeReport::rulesAreStored()
{
    TestDatabase db;
    auto c = db.connection();
    // A database whose rules were never saved goes by the defaults.
    QCOMPARE(WorkingTimeStore::readRules(*c), WorkingTimeRules());
    WorkingTimeRules rules;
    rules.legalRestDay = 6;
    rules.companyRestDays = 1 << 6;
    rules.holidaysAreRestDays = false;
    rules.weekStart = 1;
    rules.dailyLimit = 7 * 60 + 30;
    rules.weeklyLimit = 44 * 60;
    rules.agreementStartMonth = 1;
    rules.monthlyLimit = 42 * 60;
    rules.yearlyLimit = 320 * 60;
    rules.specialClause = true;
    rules.specialYearlyLimit = 700 * 60;
    rules.monthsOverAllowed = 5;
    WorkingTimeStore::writeRules(*c, rules);
    QCOMPARE(WorkingTimeStore::readRules(*db.connection()), rules);
    // Saved again, the one row is updated.
    rules.holidaysAreRestDays = true;
    WorkingTimeStore::writeRules(*c, rules);
    QCOMPARE(WorkingTimeStore::readRules(*db.connection()), rules);
    QCOMPARE(db.count(QStringLiteral("T_ROUDOU_SETTEI")), 1);
    QCOMPARE(db.query(QStringLiteral("SELECT SYUKUJITSU_KYUJITSU_FLG FROM T_ROUDOU_SETTEI"))
                 .firstValue(QStringLiteral("SYUKUJITSU_KYUJITSU_FLG"))
                 .toString(),
             QStringLiteral("○"));
}

void TestWorkingTimeReport::importedHolidaysReplaceTheirYears()
{
    TestDatabase db;
    auto c = db.connection();
    QCOMPARE(WorkingTimeStore::importHolidays(*c, {{QDate(2019, 5, 1), QStringLiteral("休日（祝日扱い）")},
                                                   {QDate(2019, 5, 2), QStringLiteral("休日")}}),
             2);
    HolidayCalendar calendar = WorkingTimeStore::calendar(*c, 2019, 2020);
    QVERIFY(calendar.isImported(2019));
    QCOMPARE(calendar.nameOf(QDate(2019, 5, 1)), QStringLiteral("休日（祝日扱い）"));
    QCOMPARE(calendar.nameOf(QDate(2020, 1, 1)), QStringLiteral("元日"));
    // A later list for 2019 and 2020 replaces the first whole.
    WorkingTimeStore::importHolidays(
        *c, {{QDate(2019, 1, 1), QStringLiteral("元日")}, {QDate(2020, 1, 1), QStringLiteral("元日")}});
    calendar = WorkingTimeStore::calendar(*c, 2019, 2021);
    QCOMPARE(calendar.nameOf(QDate(2019, 5, 1)), QString());
    QCOMPARE(calendar.ofYear(2019).size(), 1);
    QCOMPARE(calendar.ofYear(2020).size(), 1);
    QVERIFY(!calendar.isImported(2021));
    QCOMPARE(db.count(QStringLiteral("T_SYUKUJITSU")), 2);
    // Years outside the asked range are not read.
    QVERIFY(!WorkingTimeStore::calendar(*c, 2021, 2021).isImported(2020));
}

void TestWorkingTimeReport::rulesAndHolidaysReadTogether()
{
    TestDatabase db;
    auto c = db.connection();
    // No rules and no holidays: the defaults, and the law's calendar.
    WorkingTimeStore::RulesAndHolidays read = WorkingTimeStore::readRulesAndHolidays(*c, 2019, 2021);
    QCOMPARE(read.rules, WorkingTimeRules());
    QVERIFY(read.imported.isEmpty());
    QCOMPARE(read.calendar(2020, 2020).nameOf(QDate(2020, 1, 1)), QStringLiteral("元日"));

    WorkingTimeRules rules;
    rules.weekStart = 1;
    rules.agreementStartMonth = 1;
    rules.monthlyLimit = 180;
    rules.specialClause = true;
    WorkingTimeStore::writeRules(*c, rules);
    WorkingTimeStore::importHolidays(*c, {{QDate(2018, 5, 1), QStringLiteral("休日")},
                                          {QDate(2019, 5, 1), QStringLiteral("休日（祝日扱い）")},
                                          {QDate(2019, 5, 2), QStringLiteral("休日")},
                                          {QDate(2020, 1, 1), QStringLiteral("元日")}});
    read = WorkingTimeStore::readRulesAndHolidays(*c, 2019, 2021);
    QCOMPARE(read.rules, WorkingTimeStore::readRules(*c));
    // The years asked for, each holiday once, in date order.
    QCOMPARE(read.imported.size(), 3);
    QCOMPARE(read.imported.first().date, QDate(2019, 5, 1));
    QCOMPARE(read.imported.last().date, QDate(2020, 1, 1));
    // A part of the years gives what calendar() reads for it: a year outside is the law's.
    for (const auto &[first, last] : {std::pair{2019, 2021}, std::pair{2020, 2021}, std::pair{2021, 2021}}) {
        const HolidayCalendar part = read.calendar(first, last);
        const HolidayCalendar stored = WorkingTimeStore::calendar(*c, first, last);
        for (int year = 2019; year <= 2021; ++year) {
            QCOMPARE(part.isImported(year), stored.isImported(year));
            QCOMPARE(part.ofYear(year), stored.ofYear(year));
        }
    }
}

void TestWorkingTimeReport::unencodableHolidayWritesNothing()
{
    TestDatabase db;
    auto c = db.connection();
    WorkingTimeStore::importHolidays(*c, {{QDate(2024, 1, 1), QStringLiteral("元日")}});
    QVERIFY_THROWS_EXCEPTION(
        EncodingError, WorkingTimeStore::importHolidays(*c, {{QDate(2024, 1, 1), QStringLiteral("元日")},
                                                             {QDate(2024, 1, 2), QStringLiteral("休日🎍")}}));
    QCOMPARE(db.count(QStringLiteral("T_SYUKUJITSU")), 1);
}

void TestWorkingTimeReport::monthSummaries()
{
    TestDatabase db;
    seed(db);
    auto c = db.connection();
    const QList<WorkingTimeReport::SummaryLine> lines =
        WorkingTimeReport::summaries(*c, {2026, 4}, QStringLiteral("末日"));
    // The active employees, and the retired one who worked in April; not the one who left before.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).employee.code, QStringLiteral("0001"));
    QCOMPARE(lines.at(1).employee.code, QStringLiteral("0002"));
    QCOMPARE(lines.at(2).employee.code, QStringLiteral("0004"));
    const WorkingHours::Summary &s = lines.at(0).summary;
    QCOMPARE(s.daysArrived, 7);
    QCOMPARE(s.actual, 3 * 480 + 240 + 480 + 480);
    QCOMPARE(s.overtime, 240);
    QCOMPARE(s.withinLimits, 3 * 480 + 480);
    QCOMPARE(s.legalRest, 480);
    QCOMPARE(s.night, 420);
    QCOMPARE(s.companyRest, 240);
    QCOMPARE(lines.at(1).summary.actual, 480);
    QCOMPARE(lines.at(2).summary, WorkingHours::Summary());

    // One employee by code, retired or not.
    const auto one =
        WorkingTimeReport::summaries(*c, {2026, 4}, QStringLiteral("末日"), {QStringLiteral("0003")});
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.at(0).summary, WorkingHours::Summary());
    // Closing day 20: April's period ends on 4/20; March's begins on 2/21.
    const auto closing20 =
        WorkingTimeReport::summaries(*c, {2026, 3}, QStringLiteral("20"), {QStringLiteral("0001")});
    QCOMPARE(closing20.at(0).summary.overtime, 120);
    QCOMPARE(closing20.at(0).summary.daysArrived, 1);
}

void TestWorkingTimeReport::agreementFigures()
{
    TestDatabase db;
    seed(db);
    auto c = db.connection();
    auto lines =
        WorkingTimeReport::agreement(*c, {2026, 4}, QStringLiteral("末日"), {QStringLiteral("0001")});
    QCOMPARE(lines.size(), 1);
    const AgreementMonitor::Figures f = lines.at(0).figures;
    QCOMPARE(f.overtime, 240);
    QCOMPARE(f.overtimeAndRest, 720);
    // March and April together: (120 + 720) / 2.
    QCOMPARE(f.bestAverageSum, qint64(840));
    QCOMPARE(f.bestAverageCount, 2);
    // The agreement's year begins in April.
    QCOMPARE(f.yearOvertime, 240);
    QCOMPARE(f.monthsOver, 0);
    QCOMPARE(f.status, AgreementMonitor::Status::Ok);
    // The clock-in notice asks by the sheet's key and gets the same figures.
    const auto sameAs = [&](int syainId, const AgreementMonitor::Figures &expected) {
        const AgreementMonitor::Figures byKey =
            WorkingTimeReport::agreementOf(*c, {2026, 4}, QStringLiteral("末日"), syainId);
        QCOMPARE(byKey.overtime, expected.overtime);
        QCOMPARE(byKey.overtimeAndRest, expected.overtimeAndRest);
        QCOMPARE(byKey.bestAverageSum, expected.bestAverageSum);
        QCOMPARE(byKey.bestAverageCount, expected.bestAverageCount);
        QCOMPARE(byKey.yearOvertime, expected.yearOvertime);
        QCOMPARE(byKey.monthsOver, expected.monthsOver);
        QCOMPARE(byKey.status, expected.status);
        QCOMPARE(byKey.reasons, expected.reasons);
    };
    sameAs(1, f);

    // The stored rules decide: a monthly limit of three hours is passed.
    WorkingTimeRules rules;
    rules.monthlyLimit = 180;
    rules.agreementStartMonth = 1;
    WorkingTimeStore::writeRules(*c, rules);
    lines = WorkingTimeReport::agreement(*c, {2026, 4}, QStringLiteral("末日"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).figures.yearOvertime, 360);
    QCOMPARE(lines.at(0).figures.monthsOver, 1);
    QCOMPARE(lines.at(0).figures.status, AgreementMonitor::Status::Violation);
    QCOMPARE(lines.at(1).figures.status, AgreementMonitor::Status::Ok);
    sameAs(1, lines.at(0).figures);
    sameAs(2, lines.at(1).figures);
}

void TestWorkingTimeReport::sheetFiguresMatchTheReport()
{
    TestDatabase db;
    seed(db);
    auto c = db.connection();
    const WorkingTimeReport::SheetContext context =
        WorkingTimeReport::sheetContext(*c, 1, {2026, 4}, QStringLiteral("末日"));
    QCOMPARE(context.first, QDate(2026, 4, 1));
    QCOMPARE(context.last, QDate(2026, 4, 30));
    // Monday and Tuesday of the week the period begins in.
    QCOMPARE(context.weekBefore.size(), 2);
    QCOMPARE(context.otherPeriods.size(), 5);
    QCOMPARE(context.otherPeriods.last().overtime, 120);

    // The sheet's cards as the window holds them, blank days included.
    QList<WorkingHours::Card> sheet;
    const FbResult rows =
        db.query(QStringLiteral("SELECT CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, KYUKEI_TIME, "
                                "JITSUDO_TIME FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND "
                                "CARD_DATE >= :S ORDER BY CARD_DATE"),
                 {{QStringLiteral("S"), QDate(2026, 4, 1)}});
    for (const QVector<QVariant> &row : rows.rows)
        sheet << WorkingTimeReport::card(row.at(0).toDateTime().date(), row.at(1), row.at(2), row.at(3),
                                         row.at(4), row.at(5));
    const WorkingTimeReport::SheetFigures figures =
        WorkingTimeReport::sheetFigures(context, {2026, 4}, sheet);
    QCOMPARE(figures.hours.size(), sheet.size());
    QCOMPARE(figures.hours.at(3).weeklyOvertime, 240); // Saturday 4/4
    const auto report =
        WorkingTimeReport::summaries(*c, {2026, 4}, QStringLiteral("末日"), {QStringLiteral("0001")});
    QCOMPARE(figures.summary, report.at(0).summary);
    const auto agreement =
        WorkingTimeReport::agreement(*c, {2026, 4}, QStringLiteral("末日"), {QStringLiteral("0001")});
    QCOMPARE(figures.agreement.bestAverageSum, agreement.at(0).figures.bestAverageSum);
    QCOMPARE(figures.agreement.status, agreement.at(0).figures.status);
}

QTEST_GUILESS_MAIN(TestWorkingTimeReport)
#include "tst_workingtimereport.moc"
