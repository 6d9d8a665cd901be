// A closed pay period holds its cards against every client: this program, an older one
// writing the table directly, and isql.
#include "cardhistory.h"
#include "cardhistoryquery.h"
#include "closingschema.h"
#include "datetimes.h"
#include "fbconnection.h"
#include "fberror.h"
#include "payperiodclosing.h"
#include "testdatabase.h"

#include <QtTest>

namespace {

// The year is fixed at 2021, so at(3, 31, 9, 0) is 09:00 on 31 March 2021.
QDateTime at(int m, int d, int h, int min)
{
    return DateTimes::make(QDate(2021, m, d), QTime(h, min));
}

// The exact refusal text for the period closed in init(), with its first and last dates. It has to
// change together with the dates given to close().
const QString kMarch = QStringLiteral("締め済みの期間です（2021-03-01から2021-03-31まで）");

} // namespace

// Each test starts from the same state: March 2021 closed with one finished card in it, and one
// April card still without an out time. Writes are then tried through plain SQL or isql, and the
// refusal text, the stored rows and the recorded history are compared.
class tst_PayPeriodClosing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    // Id of the card inside the closed period, set by init() and bound to :ID in the statements
    // that must fail.
    int m_marchCard = 0;

    // What the engine answers to a statement of another client, empty when it is taken.
    QString refusalOf(const QString &sql, const FbParams &params = {})
    {
        // The statement goes to execute() as it stands, with no PayPeriodClosing call before it,
        // so a refusal can only come out of the database. Exceptions other than FbError are not
        // caught and fail the test.
        auto other = m_db->connection();
        try {
            other->execute(sql, params);
        } catch (const FbError &error) {
            return error.message();
        }
        return {};
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        // The March card has to be added before the period is closed; afterwards an insert dated
        // in March is refused.
        m_marchCard = m_db->addCard(1, QDate(2021, 3, 31), at(3, 31, 9, 0), at(3, 31, 18, 0), 1.0);
        m_db->addCard(1, QDate(2021, 4, 1), at(4, 1, 9, 0));
        auto db = m_db->connection();
        // close() returns true when it changes the state. If this check fails in init(), Qt Test
        // skips the test function, so no test runs against an open March.
        QVERIFY(
            PayPeriodClosing::close(*db, QStringLiteral("2021-03"), QDate(2021, 3, 1), QDate(2021, 3, 31)));
    }

    void cleanup() { m_db.reset(); }

    void closedPeriodIsRecorded()
    {
        auto db = m_db->connection();
        const std::optional<PayPeriodClosing::Period> p =
            PayPeriodClosing::period(*db, QStringLiteral("2021-03"));
        // QVERIFY leaves the function on failure, which keeps the dereferences below from touching
        // an empty optional.
        QVERIFY(p);
        QVERIFY(p->closed);
        QCOMPARE(p->first, QDate(2021, 3, 1));
        QCOMPARE(p->last, QDate(2021, 3, 31));
        QCOMPARE(p->user, QStringLiteral("SYSDBA"));
        QVERIFY(p->changedAt.isValid());
        // Closing twice changes nothing.
        QVERIFY(
            !PayPeriodClosing::close(*db, QStringLiteral("2021-03"), QDate(2021, 3, 1), QDate(2021, 3, 31)));
        // The lookup goes by date: 15 March falls inside the period, while 1 April, the day after
        // its last date, already falls outside.
        QVERIFY(PayPeriodClosing::closedPeriodOf(*db, QDate(2021, 3, 15)));
        QVERIFY(!PayPeriodClosing::closedPeriodOf(*db, QDate(2021, 4, 1)));
    }

    void olderProgramsWriteIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << QStringLiteral(
            "UPDATE T_CLOCKLOG SET OUT_TIME = NULL WHERE CARD_ID = :ID");
        QTest::newRow("delete") << QStringLiteral("DELETE FROM T_CLOCKLOG WHERE CARD_ID = :ID");
        // This row has no :ID because it creates a card of its own, dated inside the period.
        QTest::newRow("insert") << QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) "
                                                  "VALUES (NEXT VALUE FOR SEQ_CARD_ID, 1, '2021-03-02')");
        // The new date lies in open April, so looking only at the new value would let this
        // through; the date the row had before must count as well.
        QTest::newRow("moved out of the period")
            << QStringLiteral("UPDATE T_CLOCKLOG SET CARD_DATE = '2021-04-02' WHERE CARD_ID = :ID");
    }
    void olderProgramsWriteIsRefused()
    {
        QFETCH(QString, sql);
        FbParams params;
        // The insert statement names no :ID, so the parameter is bound just for the statements
        // that do.
        if (sql.contains(QStringLiteral(":ID")))
            params.insert(QStringLiteral("ID"), m_marchCard);
        const QString refusal = refusalOf(sql, params);
        // The engine's message may hold more than the refusal, hence contains() here; refusalIn()
        // must then cut out exactly the kMarch text.
        QVERIFY2(refusal.contains(kMarch), qPrintable(refusal));
        QCOMPARE(PayPeriodClosing::refusalIn(refusal), kMarch);
        // One count covers three cases: a delete or a move to April would leave 0 cards before
        // April, and an insert would leave 2.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_DATE < '2021-04-01'")), 1);
        // The update case would not alter the count, so the out time is compared with the 18:00
        // stored by init().
        QCOMPARE(m_db->query(QStringLiteral("SELECT OUT_TIME FROM T_CLOCKLOG WHERE CARD_ID = :ID"),
                             {{QStringLiteral("ID"), m_marchCard}})
                     .firstValue(QStringLiteral("OUT_TIME"))
                     .toDateTime(),
                 at(3, 31, 18, 0));
    }

    void theNextPeriodStaysOpen()
    {
        QCOMPARE(
            refusalOf(QStringLiteral("UPDATE T_CLOCKLOG SET OUT_TIME = :T WHERE CARD_DATE = '2021-04-01'"),
                      {{QStringLiteral("T"), at(4, 1, 18, 0)}}),
            QString());
        // Two cards now have an out time: the March one from init() and the April one just
        // updated.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("OUT_TIME IS NOT NULL")), 2);
    }

    void isqlIsHeldToo()
    {
        QString error;
        QVERIFY(!m_db->isql(
            QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = 'x' WHERE CARD_DATE = '2021-03-31';"), &error));
        QVERIFY2(error.contains(QStringLiteral("締め済みの期間です")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("2021-03-01")), qPrintable(error));
        // The refused script must not have left its remark on the row.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("BIKOU IS NOT NULL")), 0);
        // Reopened, the same script goes through.
        auto db = m_db->connection();
        QVERIFY(PayPeriodClosing::reopen(*db, QStringLiteral("2021-03"), QStringLiteral("打刻漏れの修正")));
        QVERIFY2(
            m_db->isql(QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = 'x' WHERE CARD_DATE = '2021-03-31';"),
                       &error),
            qPrintable(error));
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("BIKOU = 'x'")), 1);
        const std::optional<PayPeriodClosing::Period> p =
            PayPeriodClosing::period(*db, QStringLiteral("2021-03"));
        QVERIFY(!p->closed);
        QCOMPARE(p->reason, QStringLiteral("打刻漏れの修正"));
        // Reopening a period that is already open returns false.
        QVERIFY(!PayPeriodClosing::reopen(*db, QStringLiteral("2021-03"), QStringLiteral("again")));
    }

    void closingAndReopeningAreInTheHistory()
    {
        auto db = m_db->connection();
        QVERIFY(PayPeriodClosing::reopen(*db, QStringLiteral("2021-03"), QStringLiteral("打刻漏れの修正")));
        // A second reopening and a write that leaves the state as it was record nothing.
        QVERIFY(!PayPeriodClosing::reopen(*db, QStringLiteral("2021-03"), QStringLiteral("again")));
        // This changes RIYUU but leaves JOUTAI alone, so it must add no line to the list compared
        // below.
        QVERIFY(m_db->isql(QStringLiteral("UPDATE T_SHIME SET RIYUU = 'x';")));
        // isql closes the period again: recorded too, without ClockLog's kind.
        QString error;
        // No WHERE is needed, as 2021-03 is still the only row in T_SHIME; 2021-04 is inserted
        // afterwards.
        QVERIFY2(m_db->isql(QStringLiteral("UPDATE T_SHIME SET JOUTAI = 'C';"), &error), qPrintable(error));
        // Another period, by isql from the start: an insert of a closed row.
        QVERIFY2(m_db->isql(QStringLiteral("INSERT INTO T_SHIME (NENGETSU, FIRST_DATE, LAST_DATE, JOUTAI) "
                                           "VALUES ('2021-04', '2021-04-01', '2021-04-30', 'C');"),
                            &error),
                 qPrintable(error));

        // The range spans both months so that the events of 2021-03 and 2021-04 come back in one
        // list, and OldestFirst fixes the order the comparison relies on.
        const QList<CardChange> changes = CardHistoryQuery::ofPeriod(
            *db, QDate(2021, 3, 1), QDate(2021, 4, 30), CardHistoryQuery::Order::OldestFirst);
        QStringList seen;
        for (const CardChange &c : changes) {
            if (c.kind != CardChange::Kind::Closed && c.kind != CardChange::Kind::Reopened)
                continue; // the cards the test began with
            // A closing or reopening concerns the whole period, so it names no employee and its
            // card id is 0.
            QVERIFY(!c.syainId.has_value());
            QCOMPARE(c.cardId, 0);
            QVERIFY(c.changedAt.isValid());
            // Every item becomes one line of seen, so comparing the whole list also catches an
            // extra or missing event.
            for (const CardHistory::Item item : CardHistory::items(c))
                seen << QStringList{CardHistory::itemName(item),
                                    c.periodMonth,
                                    c.cardDate.toString(Qt::ISODate),
                                    c.periodLast.toString(Qt::ISODate),
                                    c.user,
                                    c.changeKind,
                                    c.reason}
                            .join(QLatin1Char(' '));
        }
        // Empty fields still get their separator. A close made by ClockLog has a kind but no
        // reason and ends in one space; one made by isql has neither and ends in two.
        QCOMPARE(seen,
                 QStringList({
                     QStringLiteral("CLOSE 2021-03 2021-03-01 2021-03-31 SYSDBA close "),
                     QStringLiteral("REOPEN 2021-03 2021-03-01 2021-03-31 SYSDBA reopen 打刻漏れの修正"),
                     QStringLiteral("CLOSE 2021-03 2021-03-01 2021-03-31 SYSDBA  "),
                     QStringLiteral("CLOSE 2021-04 2021-04-01 2021-04-30 SYSDBA  "),
                 }));
        // The period's rows belong to each employee's history of it.
        QCOMPARE(CardHistoryQuery::ofEmployee(*db, 1, QDate(2021, 4, 1), QDate(2021, 4, 30),
                                              CardHistoryQuery::Order::NewestFirst)
                     .first()
                     .kind,
                 CardChange::Kind::Closed);
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_PayPeriodClosing)
#include "tst_payperiodclosing.moc"
