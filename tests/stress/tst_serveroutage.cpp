/*
 * Two tests halt a real Firebird server in mid-use and then resume it: one between punches, the
 * other between the writing of a card and its commit. The first keeps its data modules throughout
 * and makes each punch through a fresh sheet; the second keeps a single sheet across the failure
 * and checks what it shows afterwards. Both end by reading T_CLOCKLOG through a separate
 * connection, so the result is judged by what was committed. Each has its own database file, but
 * they share the server, so a test has to resume it before the next can create its database.
 */
#include "acceptingprompter.h"
#include "cardsheet.h"
#include "cardstore.h"
#include "clocklogerror.h"
#include "clockpunch.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "recordset.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <optional>

// The server goes away while the program runs (restarted, crashed, network gone) and comes
// back. The program reports the failures, keeps running and punches again on the same
// connection object once the server is back, without being restarted. The test runs a
// server of its own so that the outage touches no other test.
class tst_ServerOutage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_stateDir;
    // Empty until initTestCase starts the server. Declared after m_stateDir, so it is destroyed
    // before the temporary directory is removed.
    std::optional<FbTestServer> m_server;

    // A punch as the card sheet window makes it; the error text when the database fails.
    static std::optional<ClockPunch::Outcome> punch(DataModules &data, const QString &code,
                                                    const QString &name, bool arrival, const QDateTime &time,
                                                    QString &error)
    {
        // An outcome means that ClockPunch gave a result, stored or not. An empty optional means
        // that the sheet did not open or a ClockLogError ended the attempt. Each path sets the
        // error text, so a message from an earlier attempt cannot pass for a new one.
        try {
            // Built anew for each punch, so a failed attempt hands no sheet state to the next.
            CardSheet sheet(data.DM_db_m, data.DM_db_lookup);
            // Today and the month shown come from the punch time, not the PC's clock: a punch on
            // 2030-06-12 opens June 2030 whenever the test runs.
            sheet.setToday(time.date());
            sheet.setYearMonth(time.date().year(), time.date().month());
            if (sheet.setEmployeeText(CardSheet::listText(code, name)) != CardSheet::OpenResult::Opened) {
                error = QStringLiteral("sheet not opened");
                return std::nullopt;
            }
            AcceptingPrompter prompter;
            ClockPunch clockPunch(sheet, data.DM_db_m, data.DM_db_lookup, prompter);
            const ClockPunch::Result result =
                arrival ? clockPunch.A_IN_TIME(time) : clockPunch.A_OUT_TIME(time);
            error = result.message;
            return result.outcome;
        } catch (const ClockLogError &e) {
            error = e.message();
            return std::nullopt;
        }
    }

    // The program's data modules on a new database of the test's server that holds the
    // employees 0001 山田 太郎 and 0002 佐藤 花子, with the caches read.
    std::unique_ptr<DataModules> connectNewDatabase(const QString &fileName, QString &location) const
    {
        location = m_server->createAttendanceDatabase(fileName);
        auto data = std::make_unique<DataModules>(FbTestServer::account());
        FbConnection &db = data->DM_db_m.SQLC_DB;
        db.setDatabase(location);
        db.connect();
        db.execute(
            QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (1, '0001', :N1)"),
            {{QStringLiteral("N1"), QStringLiteral("山田 太郎")}});
        db.execute(
            QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (2, '0002', :N2)"),
            {{QStringLiteral("N2"), QStringLiteral("佐藤 花子")}});
        // Read after the inserts, so that the cached master data includes both employees.
        data->DM_db_lookup.Master_Open();
        return data;
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QString output;
        m_server = FbTestServer::startOwn(m_stateDir, &output);
        QVERIFY2(m_server, qPrintable(output));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase failed, and m_server may then be empty.
        if (m_server)
            QVERIFY2(m_server->stop(), qPrintable(m_server->lastOutput()));
    }

    void punchesWorkAgainAfterTheServerIsBack()
    {
        QString location;
        const std::unique_ptr<DataModules> modules =
            connectNewDatabase(QStringLiteral("outage.fdb"), location);
        DataModules &data = *modules;
        FbConnection &db = data.DM_db_m.SQLC_DB;
        QVERIFY(data.DM_db_lookup.CDS_T_SYAIN.isOpen());
        // Attached after the first connect, so the first signal recorded is the loss of the
        // connection.
        QSignalSpy connection(&db, &FbConnection::connectionChanged);

        const QDate day(2030, 6, 12);
        QString error;
        QCOMPARE(punch(data, QStringLiteral("0001"), QStringLiteral("山田 太郎"), true,
                       DateTimes::make(day, QTime(9, 0)), error),
                 ClockPunch::Outcome::Stored);

        QVERIFY2(m_server->halt(), qPrintable(m_server->lastOutput()));
        // Each attempt fails with a message and returns; none hangs on the dead server.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QElapsedTimer timer;
            timer.start();
            // The same employee and time as in the retries below, so an attempt that was stored
            // after all would show up in the final count of rows.
            const auto outcome = punch(data, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), true,
                                       DateTimes::make(day, QTime(9, 5)), error);
            // An empty optional also compares unequal to Stored, so an exception and a refused
            // punch both pass here.
            QVERIFY(outcome != ClockPunch::Outcome::Stored);
            QVERIFY2(!error.isEmpty(), "a failed punch must say why");
            QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
            qInfo("while the server is down: %s", qPrintable(error.simplified()));
        }
        QVERIFY(!db.isConnected());
        // Three failed attempts, one signal: the loss is announced when the state changes, not at
        // every failure.
        QCOMPARE(connection.size(), 1);
        QCOMPARE(connection.first().first().toBool(), false);

        QVERIFY2(m_server->resume(), qPrintable(m_server->lastOutput()));
        QElapsedTimer back;
        back.start();
        std::optional<ClockPunch::Outcome> outcome;
        // Only an empty optional is tried again, every 250 ms for up to 30 seconds. Any result
        // from ClockPunch ends the loop, and one other than Stored then fails the check below.
        while (back.elapsed() < 30000) {
            outcome = punch(data, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), true,
                            DateTimes::make(day, QTime(9, 5)), error);
            if (outcome)
                break;
            QThread::msleep(250);
        }
        QVERIFY2(outcome == ClockPunch::Outcome::Stored, qPrintable(error));
        qInfo("punching again %lld ms after the server was back", back.elapsed());
        QCOMPARE(connection.last().first().toBool(), true);
        // The arrival of this employee was stored before the outage, so the leaving has to find
        // that card and complete it.
        QCOMPARE(punch(data, QStringLiteral("0001"), QStringLiteral("山田 太郎"), false,
                       DateTimes::make(day, QTime(18, 0)), error),
                 ClockPunch::Outcome::Stored);

        // What another PC reads: both arrivals and the leaving, each once.
        FbConnection other(QStringLiteral("OTHER"));
        other.setDatabase(location);
        other.setAccount(FbTestServer::account());
        other.connect();
        const FbResult cards =
            other.query(QStringLiteral("SELECT SYAIN_ID, IN_TIME, OUT_TIME FROM T_CLOCKLOG "
                                       "WHERE IN_TIME IS NOT NULL ORDER BY SYAIN_ID"));
        // One row per employee, in the order of SYAIN_ID; an arrival stored twice on separate
        // cards would make three.
        QCOMPARE(cards.rows.size(), 2);
        QCOMPARE(cards.rows.at(0).at(1).toDateTime(), DateTimes::make(day, QTime(9, 0)));
        QCOMPARE(cards.rows.at(0).at(2).toDateTime(), DateTimes::make(day, QTime(18, 0)));
        QCOMPARE(cards.rows.at(1).at(1).toDateTime(), DateTimes::make(day, QTime(9, 5)));
        QVERIFY(cards.rows.at(1).at(2).isNull());
    }

    void aCommitLostWithTheServerLeavesTheSheetAsStored()
    {
        QString location;
        const std::unique_ptr<DataModules> modules =
            connectNewDatabase(QStringLiteral("commit.fdb"), location);
        DataModules &data = *modules;
        QVERIFY(data.DM_db_lookup.CDS_T_SYAIN.isOpen());
        const QDate day(2030, 6, 12);
        CardSheet sheet(data.DM_db_m, data.DM_db_lookup);
        sheet.setToday(day);
        sheet.setYearMonth(day.year(), day.month());
        QCOMPARE(
            sheet.setEmployeeText(CardSheet::listText(QStringLiteral("0001"), QStringLiteral("山田 太郎"))),
            CardSheet::OpenResult::Opened);

        // The server dies after the card was written and before the write was committed.
        bool halted = false;
        // The hook is static and its lambda refers to a local variable, so it must not outlive
        // this method.
        CardStore::setBeforeCommit([&] { halted = m_server->halt(); });
        AcceptingPrompter prompter;
        ClockPunch punch(sheet, data.DM_db_m, data.DM_db_lookup, prompter);
        const ClockPunch::Result result = punch.A_IN_TIME(DateTimes::make(day, QTime(9, 0)));
        // Cleared before the first check, because a failing QVERIFY returns at once and would
        // leave the hook set for later commits.
        CardStore::setBeforeCommit({});
        QVERIFY2(halted, qPrintable(m_server->lastOutput()));
        QVERIFY(result.outcome != ClockPunch::Outcome::Stored);
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(!prompter.messages.first().isEmpty());
        qInfo("commit lost: %s", qPrintable(prompter.messages.first().simplified()));

        // The sheet shows the card without the arrival that never reached the disk.
        const int row = sheet.findCard(day);
        // With nothing pending, a later save of this sheet cannot write the lost arrival after
        // all.
        QVERIFY(!sheet.cards().hasPendingChanges());
        QVERIFY(sheet.cards().value(row, QStringLiteral("IN_TIME")).isNull());

        QVERIFY2(m_server->resume(), qPrintable(m_server->lastOutput()));
        FbConnection other(QStringLiteral("OTHER"));
        other.setDatabase(location);
        other.setAccount(FbTestServer::account());
        QElapsedTimer back;
        back.start();
        while (true) {
            try {
                other.connect();
                break;
            } catch (const ClockLogError &) {
                // A failed connect is expected while the server comes up; after 30 seconds this
                // check fails and leaves the test, which ends the otherwise endless loop.
                QVERIFY(back.elapsed() < 30000);
                QThread::msleep(250);
            }
        }
        const FbResult stored = other.query(
            QStringLiteral("SELECT IN_TIME FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND CARD_DATE = :D"),
            {{QStringLiteral("D"), DateTimes::make(day)}});
        // The card's row exists although the punch was lost, so it was committed in an earlier
        // transaction; only the arrival is missing.
        QCOMPARE(stored.rows.size(), 1);
        QVERIFY(stored.firstValue(QStringLiteral("IN_TIME")).isNull());
    }
};

// No GUI application is created: the sheet and the punch logic run here without a window.
QTEST_GUILESS_MAIN(tst_ServerOutage)
#include "tst_serveroutage.moc"
