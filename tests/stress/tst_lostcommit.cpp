#include "cardstore.h"
#include "commitcutrelay.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "testdatabase.h"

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
    int m_databases = 0;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void punchWhoseCommitIsCut_data()
    {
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
        CardStore store(db);
        const FbResult seen = store.read(7);
        QCOMPARE(seen.rows.size(), 1);

        relay.arm(CommitCutRelay::Cut(cut));
        const CardStore::Result result = store.clockIn(seen, at(9, 0), std::nullopt, false);
        QVERIFY(relay.hasCut());
        const QVariant held = other.query(QStringLiteral("SELECT IN_TIME FROM T_CLOCKLOG WHERE CARD_ID = 7"))
                                  .firstValue(QStringLiteral("IN_TIME"));
        QCOMPARE(!held.isNull(), stored);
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
};

QTEST_GUILESS_MAIN(tst_LostCommit)
#include "tst_lostcommit.moc"
