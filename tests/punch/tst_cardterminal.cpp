/*
 * Runs CardTerminal against a database built anew for each test and checks both the returned Touch
 * and the T_CLOCKLOG row behind it. init() adds the employees, opens the data modules and
 * registers one card per employee, so a test starts with three known cards and no punches. Each
 * test builds its own CardTerminal on those modules and passes the time of every touch, so the
 * machine's clock plays no part.
 */
#include "cardterminal.h"
#include "datamodules.h"
#include "datetimes.h"
#include "employeecards.h"
#include "testdatabase.h"

#include <QtTest>

// A touch at the punch terminal: whose card it is, whether it clocks in or out, and what is
// refused, on cards as the database holds them.
class tst_CardTerminal : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Opened from m_db, so it has to go first. Being declared after it, it is also destroyed first
    // when cleanup() has not run.
    std::unique_ptr<DataModules> m_modules;

    static QDateTime at(int day, int hour, int minute, int second = 0)
    {
        return DateTimes::make(QDate(2024, 3, day), QTime(hour, minute, second));
    }

    // Reads the row back from the table, so a check rests on what was stored and not on what
    // touch() reported.
    FbResult card(int syainId, int day) const
    {
        return m_db->query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = :S AND CARD_DATE = :D"),
                           {{QStringLiteral("S"), syainId},
                            {QStringLiteral("D"), DateTimes::make(QDate(2024, 3, day))}});
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // Runs before every test function and every data row, so a punch stored by one row cannot turn
    // the next row's arrival into a leaving. A failed comparison in here skips the test itself.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
        // The final true marks the employee as retired, which the second row of refusals() relies
        // on.
        m_db->addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), {}, true);
        m_modules = m_db->open();
        EmployeeCards cards(m_modules->DM_db_m.SQLC_DB);
        QCOMPARE(cards.registerCard(QStringLiteral("01010101"), 1, at(1, 8, 0)).outcome,
                 EmployeeCards::Registered::Added);
        QCOMPARE(cards.registerCard(QStringLiteral("02020202"), 2, at(1, 8, 0)).outcome,
                 EmployeeCards::Registered::Added);
        // The retired employee's card has to register as well: otherwise refusals() would meet an
        // unknown card instead of a retired employee.
        QCOMPARE(cards.registerCard(QStringLiteral("03030303"), 3, at(1, 8, 0)).outcome,
                 EmployeeCards::Registered::Added);
    }

    void cleanup()
    {
        m_modules.reset();
        m_db.reset();
    }

    // Both directions use the same call with the same card. What the day's card already holds
    // decides: no arrival gives ClockedIn, an arrival without a leaving time gives ClockedOut.
    void inThenOut()
    {
        CardTerminal terminal(m_modules->DM_db_m, m_modules->DM_db_lookup);
        const CardTerminal::Touch in = terminal.touch(QStringLiteral("01010101"), at(5, 8, 58));
        QCOMPARE(in.outcome, CardTerminal::Outcome::ClockedIn);
        QCOMPARE(in.code, QStringLiteral("0001"));
        QCOMPARE(in.name, QStringLiteral("山田 太郎"));
        QCOMPARE(in.stored, at(5, 8, 58));

        const CardTerminal::Touch out = terminal.touch(QStringLiteral("01010101"), at(5, 18, 2));
        QCOMPARE(out.outcome, CardTerminal::Outcome::ClockedOut);
        QCOMPARE(out.stored, at(5, 18, 2));
        const FbResult stored = card(1, 5);
        QCOMPARE(stored.firstValue(QStringLiteral("IN_TIME")).toDateTime(), at(5, 8, 58));
        QCOMPARE(stored.firstValue(QStringLiteral("OUT_TIME")).toDateTime(), at(5, 18, 2));
        // The company's first break unless another was chosen.
        QCOMPARE(stored.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);

        // The day is complete: a third touch stores nothing.
        const CardTerminal::Touch third = terminal.touch(QStringLiteral("01010101"), at(5, 18, 30));
        QCOMPARE(third.outcome, CardTerminal::Outcome::Refused);
        QCOMPARE(third.message, QStringLiteral("打刻済みです。"));
        // Read again after the third touch: 18:02 must not have become 18:30.
        QCOMPARE(card(1, 5).firstValue(QStringLiteral("OUT_TIME")).toDateTime(), at(5, 18, 2));
    }

    // The limit is exclusive: after a touch at 9:00:00, one at 9:00:59 is a repeat and one at
    // 9:01:00 clocks out.
    void aSecondTouchWithinAMinuteStoresNothing_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("repeated");
        QTest::newRow("at once") << 1 << true;
        QTest::newRow("59 s") << 59 << true;
        QTest::newRow("60 s") << 60 << false;
    }

    void aSecondTouchWithinAMinuteStoresNothing()
    {
        QFETCH(int, seconds);
        QFETCH(bool, repeated);
        CardTerminal terminal(m_modules->DM_db_m, m_modules->DM_db_lookup);
        QCOMPARE(terminal.touch(QStringLiteral("02020202"), at(6, 9, 0)).outcome,
                 CardTerminal::Outcome::ClockedIn);
        const CardTerminal::Touch again =
            terminal.touch(QStringLiteral("02020202"), at(6, 9, 0).addSecs(seconds));
        if (repeated) {
            QCOMPARE(again.outcome, CardTerminal::Outcome::Repeated);
            // Differs from the text of a completed day in inThenOut() only by the missing full
            // stop.
            QCOMPARE(again.message, QStringLiteral("打刻済みです"));
            QVERIFY(card(2, 6).firstValue(QStringLiteral("OUT_TIME")).isNull());
        } else {
            QCOMPARE(again.outcome, CardTerminal::Outcome::ClockedOut);
        }
    }

    void aNightShiftIsClosedOnTheCardItBeganOn()
    {
        CardTerminal terminal(m_modules->DM_db_m, m_modules->DM_db_lookup);
        QCOMPARE(terminal.touch(QStringLiteral("01010101"), at(7, 22, 0)).outcome,
                 CardTerminal::Outcome::ClockedIn);
        const CardTerminal::Touch out = terminal.touch(QStringLiteral("01010101"), at(8, 6, 0), 0);
        QCOMPARE(out.outcome, CardTerminal::Outcome::ClockedOut);
        QCOMPARE(card(1, 7).firstValue(QStringLiteral("OUT_TIME")).toDateTime(), at(8, 6, 0));
        // 22:00 to 6:00 across midnight is 8 hours, booked on the card of the 7th.
        QCOMPARE(card(1, 7).firstValue(QStringLiteral("KINMU_TIME")).toDouble(), 8.0);
        // An arrival here would mean the morning touch was taken for the start of a new day.
        QVERIFY(card(1, 8).firstValue(QStringLiteral("IN_TIME")).isNull());
        // The next touch that morning is a new arrival.
        QCOMPARE(terminal.touch(QStringLiteral("01010101"), at(8, 21, 55)).outcome,
                 CardTerminal::Outcome::ClockedIn);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("cardId");
        // Carried as int, so the enum need not be known to Qt's metatype system.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown card") << QStringLiteral("0A0B0C0D") << int(CardTerminal::Outcome::UnknownCard)
                                      << QStringLiteral("登録されていないカードです");
        QTest::newRow("retired employee") << QStringLiteral("03030303") << int(CardTerminal::Outcome::Refused)
                                          << QStringLiteral("社員コード「0003」は退職した社員です。");
    }

    void refusals()
    {
        QFETCH(QString, cardId);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        CardTerminal terminal(m_modules->DM_db_m, m_modules->DM_db_lookup);
        const CardTerminal::Touch touch = terminal.touch(cardId, at(5, 9, 0));
        QCOMPARE(int(touch.outcome), outcome);
        QCOMPARE(touch.message, message);
        // Counts over the whole table, so an arrival written to another employee's card fails the
        // test too.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("IN_TIME IS NOT NULL")), 0);
    }

    // The terminal exists before employee 4 and the card do, so touch() must find both without a
    // restart.
    void anEmployeeAddedElsewhereSinceTheStart()
    {
        CardTerminal terminal(m_modules->DM_db_m, m_modules->DM_db_lookup);
        m_db->addEmployee(4, QStringLiteral("0004"), QStringLiteral("高橋 次郎"));
        EmployeeCards(m_modules->DM_db_m.SQLC_DB).registerCard(QStringLiteral("04040404"), 4, at(1, 8, 0));
        const CardTerminal::Touch in = terminal.touch(QStringLiteral("04040404"), at(5, 9, 0));
        QCOMPARE(in.outcome, CardTerminal::Outcome::ClockedIn);
        QCOMPARE(in.name, QStringLiteral("高橋 次郎"));
    }
};

QTEST_GUILESS_MAIN(tst_CardTerminal)
#include "tst_cardterminal.moc"
