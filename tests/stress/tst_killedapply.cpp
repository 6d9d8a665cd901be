#include "datetimes.h"
#include "fbconnection.h"
#include "fbtestserver.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

// A PC that dies while it writes: a process applies thousands of pending card changes in
// one transaction and is killed with SIGKILL part way. The server must keep all of the
// apply or none of it, and must not leave the dead process's locks behind.
class tst_KilledApply : public QObject
{
    Q_OBJECT

    static constexpr int Employee = 1;
    static constexpr int SeededCards = 200;
    static constexpr int NewCards = 4000;

    FbTestServer m_server = FbTestServer::fixture();
    std::unique_ptr<FbConnection> m_db;
    QString m_location;

    int cards(const QString &mark = {})
    {
        const QString sql =
            mark.isEmpty()
                ? QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG WHERE SYAIN_ID = :S")
                : QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG WHERE SYAIN_ID = :S AND BIKOU = :M");
        return m_db->query(sql, {{QStringLiteral("S"), Employee}, {QStringLiteral("M"), mark}})
            .firstValue(QStringLiteral("N"))
            .toInt();
    }

    bool deadAttachmentsGone()
    {
        for (int i = 0; i < 600; ++i) {
            const int others = m_db->query(QStringLiteral("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE "
                                                          "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                          "MON$SYSTEM_FLAG = 0"))
                                   .firstValue(QStringLiteral("N"))
                                   .toInt();
            if (others == 0)
                return true;
            QTest::qWait(100);
        }
        qWarning("the killed process's attachment stayed on the server");
        return false;
    }

    // The inserts the process with this id has made on the server so far, -1 when it has no
    // attachment there. A transaction of its own: the monitoring tables are a snapshot per
    // transaction.
    int insertsOf(qint64 pid)
    {
        m_db->startTransaction();
        const FbResult result = m_db->query(
            QStringLiteral("SELECT R.MON$RECORD_INSERTS AS N FROM MON$ATTACHMENTS A "
                           "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                           "WHERE A.MON$REMOTE_PID = :P AND A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
            {{QStringLiteral("P"), pid}});
        m_db->commit();
        return result.rows.isEmpty() ? -1 : result.firstValue(QStringLiteral("N")).toInt();
    }

    struct Run
    {
        bool killed = false;
        bool stored = false;
        qint64 applyMs = 0;
    };

    // Starts an apply, waits until its writing begins, kills it after killAfterMs (never when
    // negative; KillAtLastCard: while it waits for the last new card's key, which another
    // client holds in a transaction of its own, so that the kill surely lands inside the
    // apply's transaction with everything else written) and reports what the database holds
    // afterwards, which must be all or nothing.
    static constexpr qint64 KillAtLastCard = -2;

    bool apply(int firstId, qint64 killAfterMs, Run &run)
    {
        const int before = cards();
        std::unique_ptr<FbConnection> blocker;
        if (killAfterMs == KillAtLastCard) {
            blocker = std::make_unique<FbConnection>(QStringLiteral("BLOCKER"));
            blocker->setDatabase(m_location);
            blocker->setAccount(FbTestServer::account());
            blocker->connect();
            blocker->startTransaction();
            blocker->execute(
                QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (:ID, :S, :D)"),
                {{QStringLiteral("ID"), firstId + NewCards - 1},
                 {QStringLiteral("S"), Employee},
                 {QStringLiteral("D"), DateTimes::make(QDate(1990, 1, 1))}});
        }
        QProcess driver;
        driver.start(QStringLiteral(CLOCKLOG_STRESS_DRIVER),
                     {QStringLiteral("apply"), m_location, QString::number(Employee),
                      QString::number(firstId), QString::number(NewCards)});
        if (!driver.waitForStarted())
            return false;
        while (!driver.canReadLine()) {
            if (!driver.waitForReadyRead(120000)) {
                qWarning("no apply started: %s", driver.readAllStandardError().constData());
                return false;
            }
        }
        if (!driver.readLine().startsWith("applying"))
            return false;
        QElapsedTimer timer;
        timer.start();
        if (killAfterMs == KillAtLastCard) {
            // Every other card is in; the apply waits for the blocker's key (for a few
            // seconds, the lock timeout, after which it would give up and roll back itself).
            const qint64 pid = driver.processId();
            if (!QTest::qWaitFor([&] { return insertsOf(pid) >= NewCards - 1; }, 120000)) {
                qWarning("the apply never reached its last card");
                return false;
            }
            driver.kill();
            driver.waitForFinished(30000);
            run.killed = !driver.readAll().contains("applied");
            blocker->rollback();
            blocker->disconnect();
            if (!deadAttachmentsGone())
                return false;
        } else if (killAfterMs < 0) {
            driver.waitForFinished(300000);
        } else if (!driver.waitForFinished(int(killAfterMs))) {
            driver.kill();
            driver.waitForFinished(30000);
            run.killed = true;
            // A kill during the commit leaves the server finishing it: only once the server has
            // dropped the dead attachment does the database show what the apply left.
            if (!deadAttachmentsGone())
                return false;
        }
        run.applyMs = timer.elapsed();
        if (!run.killed && (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0)) {
            qWarning("apply failed: %s", (driver.readAll() + driver.readAllStandardError()).constData());
            return false;
        }

        const QString mark = QStringLiteral("batch %1").arg(firstId);
        const int after = cards();
        const int marked = cards(mark);
        run.stored = marked > 0;
        if (run.stored && !(after == before + NewCards && marked == after)) {
            qWarning("part of an apply was stored: %d cards before, %d after, %d of them changed", before,
                     after, marked);
            return false;
        }
        if (!run.stored && after != before) {
            qWarning("cards without the apply's changes appeared: %d before, %d after", before, after);
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
        m_location = m_server.createAttendanceDatabase(QStringLiteral("apply.fdb"));
        m_db = std::make_unique<FbConnection>(QStringLiteral("CHECK"));
        m_db->setDatabase(m_location);
        m_db->setAccount(FbTestServer::account());
        m_db->connect();
        m_db->execute(
            QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:ID, '0001', :N)"),
            {{QStringLiteral("ID"), Employee}, {QStringLiteral("N"), QStringLiteral("山田 太郎")}});
        m_db->startTransaction();
        for (int i = 1; i <= SeededCards; ++i) {
            m_db->execute(
                QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (:ID, :S, :D)"),
                {{QStringLiteral("ID"), i},
                 {QStringLiteral("S"), Employee},
                 {QStringLiteral("D"), DateTimes::make(QDate(1990, 1, 1).addDays(i))}});
        }
        m_db->commit();
    }

    void killedApplyLeavesAllOrNothing()
    {
        // A whole apply first: it shows the apply works and how long it takes here.
        Run whole;
        QVERIFY(apply(100000, -1, whole));
        QVERIFY(whole.stored);
        qInfo("an apply of %d changes took %lld ms", SeededCards + NewCards, whole.applyMs);

        int rolledBack = 0;
        int firstId = 200000;
        for (const double part : {0.2, 0.5, 0.8, 0.05}) {
            Run run;
            QVERIFY(apply(firstId, qMax<qint64>(1, qint64(double(whole.applyMs) * part)), run));
            qInfo("killed after %lld ms (%.0f%%): %s", run.applyMs, part * 100,
                  run.killed ? (run.stored ? "all stored" : "nothing stored") : "finished first");
            rolledBack += run.killed && !run.stored ? 1 : 0;
            firstId += 100000;
        }
        qInfo("%d of the kills at moments landed inside the transaction", rolledBack);
        // A kill that surely lands inside the transaction takes its whole work with it.
        // Should the kill come after the apply gave up waiting (the lock timeout) on a machine
        // that is very busy, the apply rolled back by itself, and it is tried again.
        Run inside;
        for (int attempt = 0; attempt < 5 && !inside.killed; ++attempt) {
            inside = {};
            QVERIFY(apply(firstId, KillAtLastCard, inside));
            QVERIFY(!inside.stored);
            firstId += 100000;
        }
        QVERIFY(inside.killed);

        // The dead processes' locks are gone: a new apply over the same cards goes through.
        Run after;
        QVERIFY(apply(firstId, -1, after));
        QVERIFY(after.stored);
    }
};

QTEST_GUILESS_MAIN(tst_KilledApply)
#include "tst_killedapply.moc"
