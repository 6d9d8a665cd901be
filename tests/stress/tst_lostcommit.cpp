/*
 * Punches card 7 in through a relay that cuts the connection at the commit, then compares what
 * CardStore reports with what a second, direct connection reads from the same database. Each run
 * builds a new database with one employee and one card, connects the program's modules by way of
 * the relay's port, and arms the cut only once the card has been read. In the first test the store
 * can reach the server again at once, so clockIn itself returns the answer. In the second the
 * server stays away, and the answer comes later through the settled signal and the sheet's record
 * set.
 */
#include "cardstore.h"
#include "commitcutrelay.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "testdatabase.h"
#include "unsettledcardchanges.h"

#include <QtTest>

namespace {

const QDate kDay(2026, 12, 1);

QDateTime at(int h, int m)
{
    return DateTimes::make(kDay, QTime(h, m));
}

} // namespace

// The connection breaks while a punch commits: the relay in front of the server either lets the
// commit through and loses its answer, or loses the commit itself. The punch's result says what
// the database holds, found out by reading the card again over a new attachment: stored or not
// stored, never merely "cannot reach the database".
class tst_LostCommit : public QObject
{
    Q_OBJECT

private:
    FbTestServer m_server = FbTestServer::fixture();
    // Numbers the database files so that each data row gets its own: the first run makes
    // LOSTCOMMIT1.FDB, the next LOSTCOMMIT2.FDB. That is why card 7 can be inserted anew every
    // time.
    int m_databases = 0;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void punchWhoseCommitIsCut_data()
    {
        // The cut travels as an int and is cast back where it is armed, so the column needs no
        // metatype for the enum. The second column is what the database must hold afterwards: a
        // commit that got past the relay counts as stored although its answer never came back.
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("stored");
        QTest::newRow("answer lost") << int(CommitCutRelay::Cut::AfterCommit) << true;
        QTest::newRow("commit lost") << int(CommitCutRelay::Cut::BeforeCommit) << false;
    }

    void punchWhoseCommitIsCut()
    {
        QFETCH(int, cut);
        QFETCH(bool, stored);
        const QString file = QStringLiteral("LOSTCOMMIT%1.FDB").arg(++m_databases);
        const QString direct = m_server.createAttendanceDatabase(file);
        FbTestServer::addEmployee(direct, 1, QStringLiteral("0001"), QStringLiteral("山田"));
        // Connects straight to the server, past the relay, so the cut does not touch it and it can
        // tell independently what was committed.
        FbConnection other(QStringLiteral("OTHER"));
        other.setDatabase(direct);
        other.setAccount(FbTestServer::account());
        other.connect();
        // The card starts without an IN_TIME, so a value found there later can only come from the
        // punch.
        other.execute(
            QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (7, 1, :D)"),
            {{QStringLiteral("D"), kDay}});

        CommitCutRelay relay(m_server.port());
        DataModules modules(FbTestServer::account());
        FbConnection &db = modules.DM_db_m.SQLC_DB;
        // The port is the relay's, not the server's; with the server's own port nothing would ever
        // be cut.
        db.setDatabase(
            QStringLiteral("127.0.0.1/%1:%2/db/%3").arg(relay.port()).arg(m_server.folder(), file));
        db.connect();
        CardStore store(db);
        const FbResult seen = store.read(7);
        QCOMPARE(seen.rows.size(), 1);

        // Armed after the connect and the read, so that the commit it hits is the punch's.
        relay.arm(CommitCutRelay::Cut(cut));
        const CardStore::Result result = store.clockIn(seen, at(9, 0), std::nullopt, false);
        QVERIFY(relay.hasCut());
        const QVariant held = other.query(QStringLiteral("SELECT IN_TIME FROM T_CLOCKLOG WHERE CARD_ID = 7"))
                                  .firstValue(QStringLiteral("IN_TIME"));
        QCOMPARE(!held.isNull(), stored);
        // True in both rows: the client got no answer either way, and only the outcome says which
        // of the two cases it was.
        QVERIFY(result.answerLost);
        if (stored) {
            QCOMPARE(result.outcome, CardStore::Outcome::Stored);
            QCOMPARE(result.message,
                     QStringLiteral(
                         "データベースとの接続が途中で切れましたが、出勤 9:00 の打刻は登録されています。"));
            QCOMPARE(CardStore::value(result.card, QStringLiteral("IN_TIME")).toDateTime(), at(9, 0));
        } else {
            QCOMPARE(result.outcome, CardStore::Outcome::ConnectionLost);
            QCOMPARE(result.message,
                     QStringLiteral(
                         "データベースとの接続が途中で切れたため、出勤 9:00 の打刻は登録されていません。"));
            QVERIFY(CardStore::value(result.card, QStringLiteral("IN_TIME")).isNull());
        }
        db.disconnect();
        other.disconnect();
    }

    void answerLostWhileTheServerStaysAway_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("stored");
        QTest::newRow("answer lost") << int(CommitCutRelay::Cut::AfterCommit) << true;
        QTest::newRow("commit lost") << int(CommitCutRelay::Cut::BeforeCommit) << false;
    }

    // The connection breaks at the commit and the server cannot be reached for the check
    // that follows: the punch is kept as unsettled and, once the connection is back, the
    // database is asked and the user told what it holds; the sheet's row follows.
    void answerLostWhileTheServerStaysAway()
    {
        QFETCH(int, cut);
        QFETCH(bool, stored);
        const QString file = QStringLiteral("LOSTCOMMIT%1.FDB").arg(++m_databases);
        const QString direct = m_server.createAttendanceDatabase(file);
        FbTestServer::addEmployee(direct, 1, QStringLiteral("0001"), QStringLiteral("山田"));
        FbConnection other(QStringLiteral("OTHER"));
        other.setDatabase(direct);
        other.setAccount(FbTestServer::account());
        other.connect();
        other.execute(
            QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (7, 1, :D)"),
            {{QStringLiteral("D"), kDay}});

        CommitCutRelay relay(m_server.port());
        DataModules modules(FbTestServer::account());
        FbConnection &db = modules.DM_db_m.SQLC_DB;
        db.setDatabase(
            QStringLiteral("127.0.0.1/%1:%2/db/%3").arg(relay.port()).arg(m_server.folder(), file));
        db.connect();
        UnsettledCardChanges &unsettled = modules.DM_db_m.unsettledCards;
        unsettled.setWatched(true);
        QList<QPair<QVariant, CardStore::Result>> answers;
        // Collects every signal, so the test can check that none comes too early and that exactly
        // one comes in the end.
        connect(&unsettled, &UnsettledCardChanges::settled, this,
                [&](const QVariant &cardId, const CardStore::Result &result) {
                    answers << qMakePair(cardId, result);
                });
        RecordSet &sheet = modules.DM_db_m.CDS_CLOCKLOG;
        // The range is a single day, which leaves card 7 as the sheet's only row; row 0 is then
        // what the punch starts from.
        sheet.setParam(QStringLiteral("SYAIN_ID"), 1);
        sheet.setParam(QStringLiteral("S_DATE"), kDay);
        sheet.setParam(QStringLiteral("E_DATE"), kDay);
        sheet.open();
        QCOMPARE(sheet.recordCount(), 1);

        CardStore store(db, &unsettled);
        relay.arm(CommitCutRelay::Cut(cut));
        // Has to be set before the punch: clockIn makes its check before it returns, and would
        // otherwise find the server and settle the matter itself.
        relay.setServerAway(true);
        const CardStore::Result result = store.clockIn(sheet.storedRow(0), at(9, 0), std::nullopt, false);
        QVERIFY(relay.hasCut());
        QVERIFY(result.answerLost);
        QCOMPARE(result.outcome, CardStore::Outcome::ConnectionLost);
        // Nothing could be read again, so no card row comes back, and the message joins the
        // general unreachable text to the open question about this punch.
        QVERIFY(result.card.rows.isEmpty());
        QVERIFY2(result.message.startsWith(FbConnection::unreachableText()), qPrintable(result.message));
        QVERIFY2(result.message.endsWith(
                     QStringLiteral("出勤 9:00 の打刻が登録されたかどうか、まだ確かめられません。\r\n"
                                    "接続が戻りしだいデータベースに確かめて、お知らせします。")),
                 qPrintable(result.message));
        QCOMPARE(unsettled.count(), 1);
        QVERIFY(sheet.value(QStringLiteral("IN_TIME")).isNull());
        QVERIFY(answers.isEmpty());

        // The server is back; the first access that reaches it (the card sheet's clock, in
        // the program) opens the connection again, and the answer follows from the event loop.
        relay.setServerAway(false);
        // The expression is evaluated again on each poll, so every round makes another access
        // until one of them gets through, for 30 seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                modules.DM_db_m.GET_SERVER_TIME();
                return db.isConnected();
            }(),
            30000);
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(unsettled.count(), 0);
        QCOMPARE(answers.first().first, QVariant(7));
        const CardStore::Result &answer = answers.first().second;
        QVERIFY(answer.answerLost);
        if (stored) {
            QCOMPARE(answer.outcome, CardStore::Outcome::Stored);
            QCOMPARE(answer.message,
                     QStringLiteral(
                         "データベースとの接続が途中で切れましたが、出勤 9:00 の打刻は登録されています。"));
            QCOMPARE(CardStore::value(answer.card, QStringLiteral("IN_TIME")).toDateTime(), at(9, 0));
            // The record set that was open all along shows the punch without being opened again.
            QCOMPARE(sheet.value(QStringLiteral("IN_TIME")).toDateTime(), at(9, 0));
        } else {
            QCOMPARE(answer.outcome, CardStore::Outcome::ConnectionLost);
            QCOMPARE(answer.message,
                     QStringLiteral(
                         "データベースとの接続が途中で切れたため、出勤 9:00 の打刻は登録されていません。"));
            QVERIFY(CardStore::value(answer.card, QStringLiteral("IN_TIME")).isNull());
            QVERIFY(sheet.value(QStringLiteral("IN_TIME")).isNull());
        }
        // The value must have arrived as stored data, not as an edit that a later save would write
        // once more.
        QVERIFY(!sheet.hasPendingChanges());
        const QVariant held = other.query(QStringLiteral("SELECT IN_TIME FROM T_CLOCKLOG WHERE CARD_ID = 7"))
                                  .firstValue(QStringLiteral("IN_TIME"));
        QCOMPARE(!held.isNull(), stored);
        // Asked once: a later reconnection finds nothing to ask.
        db.disconnect();
        db.connect();
        // Delivers whatever the reconnection may have queued; without it a second answer still
        // waiting in the queue would escape the count.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(answers.size(), 1);
        sheet.close();
        db.disconnect();
        other.disconnect();
    }
};

QTEST_GUILESS_MAIN(tst_LostCommit)
#include "tst_lostcommit.moc"
