/*
 * Checks the monthly card sheet against a real test database: opening a period must leave exactly
 * one card per day for the chosen employee, whichever PC stored them. Every test builds its own
 * TestDatabase, seeds it and takes data modules from open(), which stand for one PC. setYearMonth
 * picks the period, then setEmployeeText opens the sheet, which stores blank cards for the missing
 * days. Results are read from sheet.cards() and, where storage matters, through db. Changes made
 * through db after open() play another PC, because the modules answer from cached records.
 */
#include "cardsheet.h"
#include "clocklogerror.h"
#include "datetimes.h"
#include "missingclockouts.h"
#include "recordset.h"
#include "testdatabase.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <set>

namespace {
QDate dateOf(const RecordSet &set, int row)
{
    return set.value(row, QStringLiteral("CARD_DATE")).toDateTime().date();
}

// The day-by-day comparison catches a gap, a duplicate or a wrong order, which the count alone
// would miss. daysTo counts steps, hence the extra one: 1 to 31 March is 30 steps and 31 cards. A
// failing QCOMPARE leaves only this helper; the calling test runs on, already marked as failed.
void verifyOneCardPerDay(const RecordSet &set, const QDate &first, const QDate &last)
{
    QCOMPARE(set.recordCount(), int(first.daysTo(last)) + 1);
    for (int row = 0; row < set.recordCount(); ++row)
        QCOMPARE(dateOf(set, row), first.addDays(row));
}
} // namespace

class tst_CardSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // The shimebi column is the closing day as T_KAISYA stores it: 末日 closes with the month, a
    // number closes on that day. With 20, the period named March 2021 runs from 21 February to 20
    // March, 8 + 20 = 28 cards; January 2021 begins in the year before and has 11 + 20 = 31.
    void firstOpeningCreatesOneCardPerDay_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("28 days") << "末日" << 2021 << 2 << QDate(2021, 2, 1) << QDate(2021, 2, 28);
        QTest::newRow("29 days") << "末日" << 2020 << 2 << QDate(2020, 2, 1) << QDate(2020, 2, 29);
        QTest::newRow("30 days") << "末日" << 2021 << 4 << QDate(2021, 4, 1) << QDate(2021, 4, 30);
        QTest::newRow("31 days") << "末日" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 31);
        QTest::newRow("closing 20") << "20" << 2021 << 3 << QDate(2021, 2, 21) << QDate(2021, 3, 20);
        QTest::newRow("closing 20 over new year")
            << "20" << 2021 << 1 << QDate(2020, 12, 21) << QDate(2021, 1, 20);
    }

    void firstOpeningCreatesOneCardPerDay()
    {
        QFETCH(QString, shimebi);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        // Written before open(), because the closing day is answered from the cached company
        // record, which does not follow a later change by itself.
        db.exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = :S"), {{QStringLiteral("S"), shimebi}});
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        QSignalSpy resets(&modules->DM_db_m.CDS_CLOCKLOG, &RecordSet::reset);
        QSignalSpy applies(&modules->DM_db_m, &TDM_db_m::cardsChanged);
        sheet.setYearMonth(year, month);
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::Opened);
        QCOMPARE(sheet.selectedSyainId(), 1);
        verifyOneCardPerDay(sheet.cards(), first, last);
        QVERIFY(!sheet.cards().hasPendingChanges());
        // One cardsChanged for the whole fill: up to 31 new cards go out as a single apply, not as
        // one notice per day.
        QCOMPARE(applies.count(), 1);
        // Detached while filling: the displays were reset, not told of every card.
        QVERIFY(resets.count() <= 2);
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), sheet.cards().recordCount());
        std::set<int> ids;
        for (int row = 0; row < sheet.cards().recordCount(); ++row)
            QVERIFY(ids.insert(sheet.cards().value(row, QStringLiteral("CARD_ID")).toInt()).second);
        // Opening again creates nothing.
        sheet.A_DATA_OPEN();
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), sheet.cards().recordCount());
    }

    // March starts with two stored cards, the 1st and the 10th, so opening adds 29. The card of
    // the 10th must come through with its key, arrival and remark, which shows that it was kept
    // and not replaced by a blank one.
    void partlyFilledPeriodGetsOnlyTheMissingDays()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        const QDateTime in = DateTimes::make(QDate(2021, 3, 10), QTime(9, 0));
        const int kept = db.addCard(1, QDate(2021, 3, 10), in, {}, std::nullopt, QStringLiteral("有給"));
        db.addCard(1, QDate(2021, 3, 1));
        db.addCard(2, QDate(2021, 3, 2)); // another employee's card is no concern
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);
        sheet.setEmployeeText(QStringLiteral("0001. 山田"));
        const RecordSet &cards = sheet.cards();
        verifyOneCardPerDay(cards, QDate(2021, 3, 1), QDate(2021, 3, 31));
        const int row = sheet.findCard(QDate(2021, 3, 10));
        QCOMPARE(cards.value(row, QStringLiteral("CARD_ID")).toInt(), kept);
        QCOMPARE(cards.value(row, QStringLiteral("IN_TIME")).toDateTime(), in);
        QCOMPARE(cards.value(row, QStringLiteral("BIKOU")).toString(), QStringLiteral("有給"));
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 1")), 31);
    }

    // An invalid QDate in expected means that no arrival follows the period. Arrivals become cards
    // with a 9:00 IN_TIME, blanks become cards without a time, so the blank on 9 April must not
    // hide the arrival of 2 April.
    void arrivalAfterThePeriodComesWithTheCards_data()
    {
        QTest::addColumn<bool>("filledBefore");
        QTest::addColumn<QList<QDate>>("arrivals");
        QTest::addColumn<QList<QDate>>("blanks");
        QTest::addColumn<QDate>("expected");
        const QList<QDate> none;
        QTest::newRow("nothing after") << true << none << none << QDate();
        QTest::newRow("latest of two")
            << true << QList<QDate>{QDate(2021, 4, 2), QDate(2021, 5, 6)} << none << QDate(2021, 5, 6);
        QTest::newRow("a blank card is no arrival") << true << QList<QDate>{QDate(2021, 4, 2)}
                                                    << QList<QDate>{QDate(2021, 4, 9)} << QDate(2021, 4, 2);
        QTest::newRow("an arrival in the period is not after it")
            << true << QList<QDate>{QDate(2021, 3, 31)} << none << QDate();
        // A period opened for the first time has no cards to read it with: it is asked.
        QTest::newRow("new period") << false << QList<QDate>{QDate(2021, 4, 2)} << none << QDate(2021, 4, 2);
    }

    void arrivalAfterThePeriodComesWithTheCards()
    {
        QFETCH(bool, filledBefore);
        QFETCH(QList<QDate>, arrivals);
        QFETCH(QList<QDate>, blanks);
        QFETCH(QDate, expected);
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        for (const QDate &day : arrivals)
            db.addCard(1, day, DateTimes::make(day, QTime(9, 0)));
        for (const QDate &day : blanks)
            db.addCard(1, day);
        // Another employee's arrival is not his.
        db.addCard(2, QDate(2021, 6, 1), DateTimes::make(QDate(2021, 6, 1), QTime(9, 0)));
        // One stored card anywhere in March gives the period's read a row to carry the date, which
        // is what separates the two ways of getting it.
        if (filledBefore)
            db.addCard(1, QDate(2021, 3, 15));
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::Opened);
        QCOMPARE(sheet.arrivalAfterPeriod(), expected);
        QCOMPARE(sheet.arrivalAfterPeriod(),
                 MissingClockOuts::latestArrivalAfter(modules->DM_db_m, 1, QDate(2021, 3, 31)));
        // The sheet holds the period's cards and nothing of the read besides.
        verifyOneCardPerDay(sheet.cards(), QDate(2021, 3, 1), QDate(2021, 3, 31));
        QCOMPARE(sheet.cards().fieldIndex(QStringLiteral("ARRIVAL_AFTER_PERIOD")), -1);
    }

    // A deleted card leaves a hole in the period, and the next opening fills it like a day that
    // never had a card: under a new key and without the old arrival.
    void deletedCardComesBackBlank()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addCard(1, QDate(2021, 3, 5), DateTimes::make(QDate(2021, 3, 5), QTime(9, 0)));
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);
        sheet.setEmployeeText(QStringLiteral("0001. 山田"));
        RecordSet &cards = sheet.cards();
        const int row = sheet.findCard(QDate(2021, 3, 5));
        const int oldId = cards.value(row, QStringLiteral("CARD_ID")).toInt();
        // deleteRecord works on the current record, so the row is selected first. The deletion
        // stays pending until apply(), where 0 stands for success.
        cards.moveTo(row);
        cards.deleteRecord();
        QCOMPARE(cards.apply(), 0);
        QCOMPARE(cards.recordCount(), 30);
        sheet.A_DATA_OPEN();
        const int again = sheet.findCard(QDate(2021, 3, 5));
        QVERIFY(again >= 0);
        QVERIFY(cards.value(again, QStringLiteral("CARD_ID")).toInt() != oldId);
        QVERIFY(cards.value(again, QStringLiteral("IN_TIME")).isNull());
    }

    void currentRowIsTodayOrTheFirstDay()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        // Today is fixed before the opening, because the current row is chosen then. 17 March is
        // row 16 of a full March; April does not contain that day, so the step forward ends at row
        // 0.
        sheet.setToday(QDate(2021, 3, 17));
        sheet.setYearMonth(2021, 3);
        sheet.setEmployeeText(QStringLiteral("0001. 山田"));
        QCOMPARE(dateOf(sheet.cards(), sheet.cards().currentRow()), QDate(2021, 3, 17));
        sheet.A_YOKUGETSU();
        QCOMPARE(sheet.month(), 4);
        QCOMPARE(sheet.cards().currentRow(), 0);
    }

    // Codes are looked up in this PC's cache, so an employee added elsewhere is unknown. The
    // failed choice closes the sheet yet leaves selectedSyainId at the previous employee, so that
    // key alone does not tell whether a sheet is open.
    void unknownCodeClosesTheSheet()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::Opened);
        // Added on another PC after this PC read its cache.
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0002. 佐藤")), CardSheet::OpenResult::UnknownEmployee);
        QVERIFY(!sheet.isOpen());
        QCOMPARE(sheet.selectedSyainId(), 1);
        QCOMPARE(sheet.setEmployeeText(QString()), CardSheet::OpenResult::NothingChosen);
        // The code ends at the first dot and later dots belong to the name, so this text yields
        // A01. Without a dot the code is empty.
        QCOMPARE(CardSheet::codeOf(QStringLiteral("A01. 名前. 続き")), QStringLiteral("A01"));
        QCOMPARE(CardSheet::codeOf(QStringLiteral("no dot")), QString());
    }

    // The first two rows carry into the neighbouring year. The last two sit at the limits 2000 and
    // 2100, where the month still wraps but the year stays: back from January 2000 gives December
    // 2000.
    void monthStepsStayWithinTheYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("expectedYear");
        QTest::addColumn<int>("expectedMonth");
        QTest::newRow("back over new year") << 2020 << 1 << false << 2019 << 12;
        QTest::newRow("forward over new year") << 2019 << 12 << true << 2020 << 1;
        QTest::newRow("back from January 2000") << 2000 << 1 << false << 2000 << 12;
        QTest::newRow("forward from December 2100") << 2100 << 12 << true << 2100 << 1;
    }

    void monthStepsStayWithinTheYears()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(bool, forward);
        QFETCH(int, expectedYear);
        QFETCH(int, expectedMonth);
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(year, month);
        sheet.setEmployeeText(QStringLiteral("0001. 山田"));
        forward ? sheet.A_YOKUGETSU() : sheet.A_ZENGETSU();
        QCOMPARE(sheet.year(), expectedYear);
        QCOMPARE(sheet.month(), expectedMonth);
        QCOMPARE(sheet.monthCaption(), QStringLiteral("%1年%2月").arg(expectedYear).arg(expectedMonth));
        // Exactly two periods were ever opened: the start and the target, never the old
        // month number in the new year.
        const QDate target(expectedYear, expectedMonth, 1);
        const QDate start(year, month, 1);
        // With the default closing day 末日 each period is a calendar month, and the months used
        // here are all a January or a December: 31 + 31 = 62 cards. A stop at another month
        // between start and target would store its own cards and raise the total.
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), start.daysInMonth() + target.daysInMonth());
    }

    // A period is named after the month in which it closes. With 20, 25 March lies between 21
    // March and 20 April and gives April; with 1, 2 January already belongs to February. 21
    // December has to carry the year as well, to January 2022.
    void openingMonthFollowsTheClosingDay_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("end of month") << "末日" << QDate(2021, 3, 31) << 2021 << 3;
        QTest::newRow("inside the period") << "20" << QDate(2021, 3, 20) << 2021 << 3;
        QTest::newRow("after the period end") << "20" << QDate(2021, 3, 25) << 2021 << 4;
        QTest::newRow("after the end in December") << "20" << QDate(2021, 12, 21) << 2022 << 1;
        QTest::newRow("before the period start") << "30" << QDate(2021, 3, 1) << 2021 << 3;
        QTest::newRow("closing on the 1st") << "1" << QDate(2021, 1, 1) << 2021 << 1;
        QTest::newRow("closing on the 1st, the 2nd") << "1" << QDate(2021, 1, 2) << 2021 << 2;
    }

    void openingMonthFollowsTheClosingDay()
    {
        QFETCH(QString, shimebi);
        QFETCH(QDate, today);
        QFETCH(int, year);
        QFETCH(int, month);
        TestDatabase db;
        db.exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = :S"), {{QStringLiteral("S"), shimebi}});
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        QCOMPARE(sheet.monthContaining(today), qMakePair(year, month));
    }

    // Two module sets on one database play two PCs. The second opening must find the 31 stored
    // cards and add none; equal keys in row 0 show that both sheets hold the same card.
    void aSecondPcFindsTheFilledPeriod()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto a = db.open();
        auto b = db.open();
        CardSheet first(a->DM_db_m, a->DM_db_lookup);
        CardSheet second(b->DM_db_m, b->DM_db_lookup);
        first.setYearMonth(2021, 3);
        second.setYearMonth(2021, 3);
        first.setEmployeeText(QStringLiteral("0001. 山田"));
        second.setEmployeeText(QStringLiteral("0001. 山田"));
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), 31);
        QCOMPARE(second.cards().value(0, QStringLiteral("CARD_ID")),
                 first.cards().value(0, QStringLiteral("CARD_ID")));
    }

    // Forces two fills of one period to overlap. The opening has to wait for the other transaction
    // and then go by what is stored, so it adds the 30 missing days and takes over the 10th; a
    // list of missing days made before the wait would give that day two cards.
    void aFillingUnderWayElsewhereIsWaitedFor()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);

        // Another PC is filling the same period: it holds the employee and has written the
        // 10th, uncommitted, when this PC opens the sheet; it commits a little later.
        QSemaphore filling;
        // Carries a failure out of the thread. It is read only after wait() has succeeded, so the
        // two threads do not touch it at the same time.
        QString otherError;
        std::unique_ptr<QThread> other(QThread::create([&] {
            try {
                auto c = db.connection();
                c->startTransaction();
                // WITH LOCK keeps the employee's row locked until this transaction ends, and that
                // lock is what the sheet's fill runs into.
                c->query(QStringLiteral("SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_ID = 1 WITH LOCK"));
                const int id = c->query(QStringLiteral("EXECUTE PROCEDURE STR_GET_CARD_ID"))
                                   .firstValue(QStringLiteral("NEW_ID"))
                                   .toInt();
                c->execute(QStringLiteral(
                               "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (:ID, 1, :D)"),
                           {{QStringLiteral("ID"), id}, {QStringLiteral("D"), QDate(2021, 3, 10)}});
                // Released only after the lock and the insert, so the sheet cannot start opening
                // before there is something to wait for.
                filling.release();
                QThread::msleep(1500);
                c->commit();
            } catch (const ClockLogError &error) {
                otherError = error.message();
                // Without this release, a failure before the first one would leave the main thread
                // waiting in acquire() for good.
                filling.release();
            }
        }));
        other->start();
        filling.acquire();
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::Opened);
        QVERIFY(other->wait(30000));
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));

        // One card per day in the database, and the sheet shows the other PC's card.
        verifyOneCardPerDay(sheet.cards(), QDate(2021, 3, 1), QDate(2021, 3, 31));
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), 31);
        QCOMPARE(sheet.cards().value(sheet.findCard(QDate(2021, 3, 10)), QStringLiteral("CARD_ID")),
                 db.query(QStringLiteral("SELECT CARD_ID FROM T_CLOCKLOG WHERE CARD_DATE = :D"),
                          {{QStringLiteral("D"), QDate(2021, 3, 10)}})
                     .firstValue(QStringLiteral("CARD_ID")));
    }

    // The cached list still knows code 0001, so the refusal has to come from the database itself.
    // Going by the cache alone would store 31 cards for an employee who no longer exists.
    void employeeDeletedElsewhereGetsNoCards()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        // Deleted at another PC after this PC read its cache.
        db.exec(QStringLiteral("DELETE FROM T_SYAIN WHERE SYAIN_ID = 1"));
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::UnknownEmployee);
        QVERIFY(!sheet.isOpen());
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CardSheet)
#include "tst_cardsheet.moc"
