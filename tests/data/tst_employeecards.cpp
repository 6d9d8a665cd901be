/*
 * Checks who owns a card by running EmployeeCards against a test database that init() rebuilds
 * with two employees before every test function. Each call to cards() makes a new EmployeeCards on
 * the one connection held by the modules, so no state travels between calls inside the object. The
 * tests therefore read back through ownerOf() and list() what earlier calls have written.
 */
#include "datamodules.h"
#include "datetimes.h"
#include "employeecards.h"
#include "testdatabase.h"

#include <QtTest>

// Which employee a card belongs to: registration, a card already someone else's, the cards of
// a deleted employee, removal and the list.
class tst_EmployeeCards : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DataModules> m_modules;
    const QDateTime m_when = DateTimes::make(QDate(2024, 4, 1), QTime(8, 30));

    EmployeeCards cards() { return EmployeeCards(m_modules->DM_db_m.SQLC_DB); }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
        m_modules = m_db->open();
    }

    void cleanup()
    {
        // The modules came from m_db->open() and hold its connection, so they go before the
        // database does.
        m_modules.reset();
        m_db.reset();
    }

    void oneOwnerPerCard()
    {
        QCOMPARE(cards().registerCard(QStringLiteral("AA000001"), 1, m_when).outcome,
                 EmployeeCards::Registered::Added);
        QCOMPARE(cards().registerCard(QStringLiteral("AA000002"), 1, m_when).outcome,
                 EmployeeCards::Registered::Added);
        QCOMPARE(cards().registerCard(QStringLiteral("AA000001"), 1, m_when).outcome,
                 EmployeeCards::Registered::AlreadyTheirs);
        // The refusal carries the present owner, and takenMessage() builds its text from that,
        // with no second lookup.
        const EmployeeCards::RegisterResult taken =
            cards().registerCard(QStringLiteral("AA000001"), 2, m_when);
        QCOMPARE(taken.outcome, EmployeeCards::Registered::TakenByAnother);
        QCOMPARE(taken.takenBy.code, QStringLiteral("0001"));
        QCOMPARE(EmployeeCards::takenMessage(QStringLiteral("AA000001"), taken.takenBy),
                 QStringLiteral("このカード（AA000001）は 0001（山田 太郎）さんに登録されています。"));
        // The refused attempt by employee 2 has to leave the card with employee 1.
        QCOMPARE(cards().ownerOf(QStringLiteral("AA000001"))->syainId, 1);
        QCOMPARE(cards().registerCard(QStringLiteral("AA000003"), 99, m_when).outcome,
                 EmployeeCards::Registered::NoSuchEmployee);
    }

    void aDeletedEmployeesCardIsFreeAgain()
    {
        cards().registerCard(QStringLiteral("BB000001"), 2, m_when);
        // Plain SQL removes the employee without going through EmployeeCards, so the card has to
        // count as free with no call to remove().
        m_db->exec(QStringLiteral("DELETE FROM T_SYAIN WHERE SYAIN_ID = 2"));
        QVERIFY(!cards().ownerOf(QStringLiteral("BB000001")));
        QCOMPARE(cards().registerCard(QStringLiteral("BB000001"), 1, m_when).outcome,
                 EmployeeCards::Registered::Added);
        QCOMPARE(cards().ownerOf(QStringLiteral("BB000001"))->code, QStringLiteral("0001"));
    }

    void listAndRemove()
    {
        // Registered out of order on purpose: the expected list is CC000001, CC000003, CC000002,
        // which puts employee 1's cards before employee 2's and follows neither card number nor
        // time alone.
        cards().registerCard(QStringLiteral("CC000002"), 2, m_when);
        cards().registerCard(QStringLiteral("CC000001"), 1, m_when);
        cards().registerCard(QStringLiteral("CC000003"), 1, m_when.addDays(1));
        const QList<EmployeeCards::Entry> all = cards().list();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.at(0).cardId, QStringLiteral("CC000001"));
        QCOMPARE(all.at(1).cardId, QStringLiteral("CC000003"));
        QCOMPARE(all.at(2).owner.name, QStringLiteral("佐藤 花子"));
        QCOMPARE(all.at(1).registered, m_when.addDays(1));
        QCOMPARE(cards().list(2).size(), 1);
        QVERIFY(cards().remove(QStringLiteral("CC000001")));
        // Removing a card that is no longer registered reports false.
        QVERIFY(!cards().remove(QStringLiteral("CC000001")));
        QCOMPARE(cards().list(1).size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_EmployeeCards)
#include "tst_employeecards.moc"
