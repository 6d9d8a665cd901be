/*
 * Prepares a company rounding unit and 400 employees in a new database, then lets eight driver
 * processes punch on it at once while this process only waits. Each driver gets the database, the
 * day and its own range of employee numbers as arguments. Once all have exited cleanly, the
 * connection that prepared the data reads the cards back and compares them with times computed
 * here from the same schedule and rounding rules.
 */
#include "cardrules.h"
#include "fbconnection.h"
#include "fbtestserver.h"
#include "punchschedule.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

// Eight PCs punching at the same time through the program's punch code: each process opens
// (and so fills) the card sheet of fifty employees of its own and punches every one in and
// then out, all against one server.
class tst_ConcurrentPunch : public QObject
{
    Q_OBJECT

    static constexpr int Processes = 8;
    static constexpr int EmployeesEach = 50;
    // Goes into T_KAISYA before any driver starts and again into the expected times below, so both
    // sides must use this one value.
    static constexpr int RoundingUnit = 15;

    FbTestServer m_server = FbTestServer::fixture();

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void everyPunchIsStoredOnceOnItsOwnCard()
    {
        const QString location = m_server.createAttendanceDatabase(QStringLiteral("punch.fdb"));
        FbConnection db(QStringLiteral("CHECK"));
        db.setDatabase(location);
        db.setAccount(FbTestServer::account());
        db.connect();
        db.execute(QStringLiteral("UPDATE T_KAISYA SET CUT_TIME = :UNIT"),
                   {{QStringLiteral("UNIT"), RoundingUnit}});
        const int employees = Processes * EmployeesEach;
        // One transaction for all the employees. It has to be committed before the drivers start,
        // since their connections cannot see uncommitted rows.
        db.startTransaction();
        for (int e = 1; e <= employees; ++e) {
            db.execute(QStringLiteral(
                           "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:ID, :CD, :NAME)"),
                       {{QStringLiteral("ID"), e},
                        {QStringLiteral("CD"), PunchSchedule::code(e)},
                        {QStringLiteral("NAME"), QStringLiteral("社員 %1").arg(e)}});
        }
        db.commit();

        const QDate day(2030, 6, 12);
        QElapsedTimer timer;
        timer.start();
        // The processes belong to this list: when a failed check leaves the function early,
        // destroying a QProcess kills a driver that is still running.
        std::vector<std::unique_ptr<QProcess>> drivers;
        for (int p = 0; p < Processes; ++p) {
            auto driver = std::make_unique<QProcess>();
            // The ranges must not overlap: p = 0 gets employees 1 to 50, p = 1 gets 51 to 100 and
            // p = 7 gets 351 to 400.
            driver->start(QStringLiteral(CLOCKLOG_STRESS_DRIVER),
                          {QStringLiteral("punch"), location, day.toString(Qt::ISODate),
                           QString::number(1 + p * EmployeesEach), QString::number(EmployeesEach)});
            // Waits for the start only, not the end, so that the drivers overlap.
            QVERIFY(driver->waitForStarted());
            drivers.push_back(std::move(driver));
        }
        for (auto &driver : drivers) {
            QVERIFY2(driver->waitForFinished(300000), "a punching process hung");
            const QByteArray output = driver->readAllStandardOutput();
            const QByteArray errors = driver->readAllStandardError();
            QVERIFY2(driver->exitStatus() == QProcess::NormalExit, errors.constData());
            QVERIFY2(driver->exitCode() == 0, (output + errors).constData());
            // One "stored" for the arrival and one for the leaving of each employee, so 100 for 50
            // employees.
            QCOMPARE(output.count("stored"), 2 * EmployeesEach);
        }
        qInfo("%d processes stored %d punches in %lld ms", Processes, 2 * employees, timer.elapsed());

        // Exactly one card of that day per employee, holding that employee's own times.
        const FbResult cards =
            db.query(QStringLiteral("SELECT SYAIN_ID, IN_TIME, OUT_TIME, KYUKEI_TIME FROM T_CLOCKLOG "
                                    "WHERE CARD_DATE = :D"),
                     {{QStringLiteral("D"), DateTimes::make(day)}});
        QCOMPARE(cards.rows.size(), employees);
        QHash<int, int> seen;
        for (const QVector<QVariant> &card : cards.rows) {
            const int e = card.at(0).toInt();
            // Counts the cards by employee. With 400 rows, 400 different keys at the end mean that
            // nobody has two cards and nobody is missing.
            ++seen[e];
            QCOMPARE(card.at(1).toDateTime(),
                     CardRules::roundArrival(PunchSchedule::arrival(day, e), RoundingUnit));
            QCOMPARE(card.at(2).toDateTime(),
                     CardRules::roundLeaving(PunchSchedule::leaving(day, e), RoundingUnit));
            QCOMPARE(card.at(3).toDouble(), 1.0);
        }
        QCOMPARE(seen.size(), employees);

        // No punch anywhere else, no day with two cards, no card number used twice, and every
        // employee's June filled (the company closes at the end of the month).
        QCOMPARE(db.query(QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG WHERE IN_TIME IS NOT NULL "
                                         "OR OUT_TIME IS NOT NULL"))
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 employees);
        QVERIFY(
            db.query(QStringLiteral("SELECT SYAIN_ID, CARD_DATE FROM T_CLOCKLOG GROUP BY SYAIN_ID, CARD_DATE "
                                    "HAVING COUNT(*) > 1"))
                .rows.isEmpty());
        const FbResult totals = db.query(QStringLiteral(
            "SELECT COUNT(*) AS N, COUNT(DISTINCT CARD_ID) AS IDS, MIN(CARD_DATE) AS FIRST_DAY, "
            "MAX(CARD_DATE) AS LAST_DAY FROM T_CLOCKLOG"));
        // June has 30 days, so 400 employees give 12000 cards. As many distinct card numbers as
        // rows means no number was handed out twice.
        QCOMPARE(totals.firstValue(QStringLiteral("N")).toInt(), employees * 30);
        QCOMPARE(totals.firstValue(QStringLiteral("IDS")).toInt(), employees * 30);
        QCOMPARE(totals.firstValue(QStringLiteral("FIRST_DAY")).toDateTime().date(), QDate(2030, 6, 1));
        QCOMPARE(totals.firstValue(QStringLiteral("LAST_DAY")).toDateTime().date(), QDate(2030, 6, 30));
    }
};

// Nothing here opens a window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_ConcurrentPunch)
#include "tst_concurrentpunch.moc"
