/*
 * Lets four client processes compete for the same cards in a Firebird database and then counts
 * what they left behind. Each test creates a database file of its own, filled with numbered
 * employees, and keeps a connection open to check the result. The stress driver is held at a
 * common starting point for every sheet, while the command-line tool is simply started several
 * times in a row without waiting. In both cases the closing check compares the stored cards with
 * employees times days.
 */
#include "datetimes.h"
#include "fbconnection.h"
#include "fbtestserver.h"
#include "punchschedule.h"
#include "testdatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// Several PCs open the card sheet of the same employee and the same never-opened month at the
// same moment, through the card sheet itself, through the spreadsheet export of the
// command-line tool and through clock-ins: every employee must end with exactly one card per
// day of the period, whatever the number of PCs.
class tst_ConcurrentFill : public QObject
{
    Q_OBJECT

    static constexpr int Processes = 4;

    // Created with the test object, before initTestCase() runs. At that point it only takes the
    // state file's path from the environment.
    FbTestServer m_server = FbTestServer::fixture();

    // Waits until a complete line is there, as a single read may bring only part of one. The 120
    // seconds apply to each wait, not to the whole call. False also comes back when the process
    // ends without finishing a line.
    static bool readLine(QProcess &process, QByteArray &line)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(120000))
                return false;
        }
        line = process.readLine().trimmed();
        return true;
    }

    // A new database on the server with the employees 0001 … count.
    QString databaseWithEmployees(const QString &fileName, int count, std::unique_ptr<FbConnection> &db) const
    {
        // The connection handed back in db stays open, and the caller uses it for the checks.
        const QString location = m_server.createAttendanceDatabase(fileName);
        db = std::make_unique<FbConnection>(QStringLiteral("CHECK"));
        db->setDatabase(location);
        db->setAccount(FbTestServer::account());
        db->connect();
        // Must be the same password that runTogether() puts into the environment of the
        // command-line tool.
        db->execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        for (int e = 1; e <= count; ++e) {
            // The id and the code carry the same number: employee 7 has SYAIN_ID 7 and SYAIN_CD
            // 0007.
            db->execute(QStringLiteral(
                            "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:ID, :CD, :NAME)"),
                        {{QStringLiteral("ID"), e},
                         {QStringLiteral("CD"), PunchSchedule::code(e)},
                         {QStringLiteral("NAME"), QStringLiteral("社員 %1").arg(e)}});
        }
        return location;
    }

    // Exactly one card for every employee and every day from first to last, and none else.
    static void verifyOneCardPerDay(FbConnection &db, int employees, const QDate &first, const QDate &last)
    {
        // Both ends count: from 1 to 28 February daysTo() gives 27, so there are 28 days.
        const int days = int(first.daysTo(last)) + 1;
        const FbResult perDay = db.query(QStringLiteral(
            "SELECT SYAIN_ID, CARD_DATE, COUNT(*) AS N FROM T_CLOCKLOG GROUP BY SYAIN_ID, CARD_DATE"));
        // One row per employee and day that has a card, so 25 employees in February need 700. With
        // every date inside the range, as checked below, the right number of pairs means that no
        // day is missing. A failed check returns from this helper only, not from the calling test.
        QCOMPARE(perDay.rows.size(), employees * days);
        int doubled = 0;
        for (const QVector<QVariant> &day : perDay.rows) {
            // Columns are read by their position in the SELECT: 1 is CARD_DATE, 2 is the count.
            const QDate date = day.at(1).toDateTime().date();
            QVERIFY2(date >= first && date <= last, qPrintable(date.toString(Qt::ISODate)));
            // Doubled days are counted instead of failing at the first, so the message shows how
            // widespread they are.
            doubled += day.at(2).toInt() > 1 ? 1 : 0;
        }
        QVERIFY2(doubled == 0, qPrintable(QStringLiteral("%1 of %2 employee-days hold more than one card")
                                              .arg(doubled)
                                              .arg(perDay.rows.size())));
        const FbResult totals =
            db.query(QStringLiteral("SELECT COUNT(*) AS N, COUNT(DISTINCT CARD_ID) AS IDS FROM T_CLOCKLOG"));
        // The number of cards and the number of different ids must both match, so no id was given
        // to two cards.
        QCOMPARE(totals.firstValue(QStringLiteral("N")).toInt(), employees * days);
        QCOMPARE(totals.firstValue(QStringLiteral("IDS")).toInt(), employees * days);
    }

    // Starts the command-line tool once per argument list, all at once, and waits for all.
    static std::vector<std::unique_ptr<QProcess>> runTogether(const QList<QStringList> &runs)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CLOCKLOG_ADMIN_PASSWORD"), QStringLiteral("kanri"));
        // QProcess can be neither copied nor moved, hence the pointers.
        std::vector<std::unique_ptr<QProcess>> tools;
        for (const QStringList &arguments : runs) {
            auto tool = std::make_unique<QProcess>();
            tool->setProcessEnvironment(environment);
            // start() does not wait for the program, so the tools of one call run side by side.
            tool->start(QStringLiteral(CLOCKLOG_CTL), arguments);
            tools.push_back(std::move(tool));
        }
        for (auto &tool : tools) {
            // A tool that hangs only causes a warning here; the caller judges it by exit status
            // and exit code. Destroying its QProcess kills it.
            if (!tool->waitForFinished(120000))
                qWarning("clocklogctl hung: %s", qPrintable(tool->arguments().join(QLatin1Char(' '))));
        }
        return tools;
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // Shows that the state file is named, not that the server answers. When this fails, Qt
        // Test skips the test slots.
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void sheetsOfOneMonthFilledTogether()
    {
        constexpr int Employees = 25;
        std::unique_ptr<FbConnection> db;
        const QString location = databaseWithEmployees(QStringLiteral("fill.fdb"), Employees, db);
        QStringList codes;
        for (int e = 1; e <= Employees; ++e)
            codes << PunchSchedule::code(e);

        std::vector<std::unique_ptr<QProcess>> sheets;
        for (int p = 0; p < Processes; ++p) {
            auto sheet = std::make_unique<QProcess>();
            // Every process gets the same month and the same codes in the same order, so all of
            // them work on the same employee in each round. The database is new, so no card of
            // February 2031 exists yet.
            sheet->start(
                QStringLiteral(CLOCKLOG_STRESS_DRIVER),
                QStringList{QStringLiteral("fill"), location, QStringLiteral("2031"), QStringLiteral("2")} +
                    codes);
            QVERIFY(sheet->waitForStarted());
            sheets.push_back(std::move(sheet));
        }
        // One round per employee: collect every ready, send every go, then read every result.
        for (const QString &code : std::as_const(codes)) {
            QByteArray line;
            // No go is sent until all four have reported, so differences in start-up time do not
            // pull the openings apart.
            for (auto &sheet : sheets) {
                QVERIFY2(readLine(*sheet, line), sheet->readAllStandardError().constData());
                QCOMPARE(line, "ready " + code.toLatin1());
            }
            // All are connected, with the sheet's month set, and wait: one go for all.
            // QProcess writes when it next waits; every pipe is written before any is read.
            for (auto &sheet : sheets)
                sheet->write("go\n");
            // Makes sure each go has left this process before the first answer is awaited.
            // Otherwise one driver could finish its sheet before another had been told to start.
            for (auto &sheet : sheets)
                QVERIFY(sheet->waitForBytesWritten(10000));
            for (auto &sheet : sheets) {
                QVERIFY2(readLine(*sheet, line), sheet->readAllStandardError().constData());
                // Opened, and showing exactly the days of February: a sheet that came second
                // shows the cards the first one stored.
                QCOMPARE(line, "filled " + code.toLatin1() + " 0 28");
            }
        }
        // After the last code the driver leaves its loop by itself; exit code 0 means that all its
        // sheets opened.
        for (auto &sheet : sheets) {
            QVERIFY(sheet->waitForFinished(60000));
            QCOMPARE(sheet->exitStatus(), QProcess::NormalExit);
            QCOMPARE(sheet->exitCode(), 0);
        }
        verifyOneCardPerDay(*db, Employees, QDate(2031, 2, 1), QDate(2031, 2, 28));
    }

    void exportsOpeningANewMonthTogether()
    {
        // Eight employees with 31 days in March make 248 cards at the end.
        constexpr int Employees = 8;
        std::unique_ptr<FbConnection> db;
        const QString location = databaseWithEmployees(QStringLiteral("export.fdb"), Employees, db);
        QTemporaryDir out;
        // One employee at a time, with four exports of the same unopened month. Nothing holds
        // these processes at a common point; they overlap because they are started right after one
        // another.
        for (int e = 1; e <= Employees; ++e) {
            QList<QStringList> runs;
            for (int p = 0; p < Processes; ++p)
                runs << QStringList{QStringLiteral("--db"),
                                    location,
                                    QStringLiteral("export-xls"),
                                    QStringLiteral("--month"),
                                    QStringLiteral("2031-03"),
                                    QStringLiteral("--code"),
                                    PunchSchedule::code(e),
                                    QStringLiteral("--out"),
                                    out.filePath(QStringLiteral("%1-%2.xls").arg(e).arg(p))};
            // Every export must succeed, including those that find the month already filled by
            // another process.
            for (const auto &tool : runTogether(runs)) {
                QVERIFY2(tool->exitStatus() == QProcess::NormalExit && tool->exitCode() == 0,
                         tool->readAllStandardError().constData());
            }
        }
        verifyOneCardPerDay(*db, Employees, QDate(2031, 3, 1), QDate(2031, 3, 31));
        // Every such month can be written out again.
        const auto again = runTogether(
            {{QStringLiteral("--db"), location, QStringLiteral("export-xls"), QStringLiteral("--month"),
              QStringLiteral("2031-03"), QStringLiteral("--code"), PunchSchedule::code(1),
              QStringLiteral("--out"), out.filePath(QStringLiteral("again.xls"))}});
        // Checked after the cards were counted, so this run meets a month that is already
        // complete.
        QCOMPARE(again.front()->exitCode(), 0);
    }

    void clockInsOpeningTodaysMonthTogether()
    {
        constexpr int Employees = 8;
        std::unique_ptr<FbConnection> db;
        const QString location = databaseWithEmployees(QStringLiteral("clockin.fdb"), Employees, db);
        // All four processes punch in the same employee, so they compete both for filling the
        // month and for the one clock-in.
        for (int e = 1; e <= Employees; ++e) {
            QList<QStringList> runs;
            for (int p = 0; p < Processes; ++p)
                runs << QStringList{QStringLiteral("--db"), location, QStringLiteral("punch-in"),
                                    QStringLiteral("--code"), PunchSchedule::code(e)};
            int stored = 0;
            for (const auto &tool : runTogether(runs)) {
                // Comes before the exit code, which means nothing for a process that crashed.
                QCOMPARE(tool->exitStatus(), QProcess::NormalExit);
                // One PC's clock-in is stored; the others find the card punched.
                const QByteArray errors = tool->readAllStandardError();
                // Exit code 2 alone is not enough: the message must say that the card is already
                // punched, so a refusal for another reason fails the test.
                QVERIFY2(tool->exitCode() == 0 ||
                             (tool->exitCode() == 2 && errors.contains("打刻済みです。")),
                         errors.constData());
                stored += tool->exitCode() == 0 ? 1 : 0;
            }
            // Of the four clock-ins exactly one may win. Two would mean that one overwrote the
            // other, none that they blocked each other.
            QCOMPARE(stored, 1);
        }
        // The month of today on the server's clock, closing at its end.
        const QDate today = DateTimes::toWallClock(
                                db->query(QStringLiteral("SELECT CURRENT_TIMESTAMP AS T FROM RDB$DATABASE"))
                                    .firstValue(QStringLiteral("T"))
                                    .toDateTime())
                                .date();
        // The range is taken from the cards themselves and compared with the calendar month below.
        // That is what allows it to serve as the expected range in verifyOneCardPerDay().
        const FbResult range =
            db->query(QStringLiteral("SELECT MIN(CARD_DATE) AS F, MAX(CARD_DATE) AS L FROM T_CLOCKLOG"));
        const QDate first = range.firstValue(QStringLiteral("F")).toDateTime().date();
        const QDate last = range.firstValue(QStringLiteral("L")).toDateTime().date();
        QCOMPARE(first, QDate(today.year(), today.month(), 1));
        QCOMPARE(last, QDate(today.year(), today.month(), today.daysInMonth()));
        verifyOneCardPerDay(*db, Employees, first, last);
        // Each employee has a card for every day of the month, but only one of them may carry an
        // arrival: eight in all.
        QCOMPARE(db->query(QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG WHERE IN_TIME IS NOT NULL"))
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 Employees);
    }
};

// QProcess needs no windows, so a QCoreApplication is enough. The moc file is included after the
// class because the class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ConcurrentFill)
#include "tst_concurrentfill.moc"
