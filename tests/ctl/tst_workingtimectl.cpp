/*
 * Runs the command-line tool against a small database of employees and time cards and compares its
 * standard output, error text and exit code with expected figures. Each test, and each row of a
 * data-driven test, starts from a database built by init() and dropped by cleanup(), so rules or
 * holidays stored by one cannot reach the next. The figures hang together: a card changed in
 * init() can alter the expected summary and overtime results alike.
 */
#include "cp932.h"
#include "ctlrun.h"
#include "datetimes.h"
#include "testdatabase.h"
#include "workingtimestore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QDateTime at(const QDate &date, int hour, int minute = 0)
{
    return DateTimes::make(date, QTime(hour, minute));
}

} // namespace

class TestWorkingTimeCtl : public QObject
{
    Q_OBJECT

private:
    // Null outside the span from init() to cleanup(), so db() and run() work only inside a test.
    std::unique_ptr<TestDatabase> m_db;
    QStringList db() const { return {QStringLiteral("--db"), m_db->attendancePath()}; }
    Run run(const QStringList &arguments) const { return ctl(db() + arguments); }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // Around the start of April 2026 (Sunday weeks, closing at the month's end): 40 hours from
    // Monday 3/30 to Friday 4/3 make Saturday's four overtime; Sunday is the statutory rest
    // day; Monday 4/6 a night shift of 8 h 10 min; Tuesday only an arrival. Two hours of
    // overtime early in March; a retired employee who worked in April and one who did not.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), {}, true);
        m_db->addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), {}, true);
        m_db->addEmployee(4, QStringLiteral("0004"), QStringLiteral("高橋 次郎"));
        // The stored password and the environment variable must agree for an import to be
        // accepted. The variable belongs to the whole process, so setting it again here undoes the
        // wrong one that the import test sets.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
        // Eleven hours less one of break make ten: eight regular and two of overtime.
        m_db->addCard(1, QDate(2026, 3, 2), at(QDate(2026, 3, 2), 9), at(QDate(2026, 3, 2), 20), 1.0);
        // The week crosses the month's end: April has only 24 of its 40 hours, so Saturday's four
        // become overtime only if the two days in March are counted too.
        for (QDate day(2026, 3, 30); day <= QDate(2026, 4, 3); day = day.addDays(1))
            m_db->addCard(1, day, at(day, 9), at(day, 18), 1.0);
        m_db->addCard(1, QDate(2026, 4, 4), at(QDate(2026, 4, 4), 9), at(QDate(2026, 4, 4), 13), 0.0);
        m_db->addCard(1, QDate(2026, 4, 5), at(QDate(2026, 4, 5), 9), at(QDate(2026, 4, 5), 18), 1.0);
        // From 22:00 to 07:10 is 9 h 10 min, less the break 8 h 10 min, so ten minutes are
        // overtime. Seven hours lie between 22:00 and 05:00, and the expected night figure takes
        // no break off them.
        m_db->addCard(1, QDate(2026, 4, 6), at(QDate(2026, 4, 6), 22), at(QDate(2026, 4, 7), 7, 10), 1.0);
        // Without a departure the card adds no hours, yet it counts as the seventh day in April's
        // summary.
        m_db->addCard(1, QDate(2026, 4, 7), at(QDate(2026, 4, 7), 9));
        m_db->addCard(2, QDate(2026, 4, 10), at(QDate(2026, 4, 10), 9), at(QDate(2026, 4, 10), 18), 1.0);
        m_db->addCard(3, QDate(2026, 2, 10), at(QDate(2026, 2, 10), 9), at(QDate(2026, 2, 10), 18), 1.0);
    }

    void cleanup() { m_db.reset(); }

    void summary_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // Employee 3, retired and without a card in April, is left out. Employee 4 has no card
        // either but is not retired, and gets a row of zeros.
        QTest::newRow("all, hours") << QStringList{"summary", "--month", "2026-04", "--all"}
                                    << QStringLiteral(
                                           "0001\t山田 太郎\t7\t44.17\t32.00\t4.17\t0.00\t7.00\t8.00\t4.00\n"
                                           "0002\t佐藤 花子\t1\t8.00\t8.00\t0.00\t0.00\t0.00\t0.00\t0.00\n"
                                           "0004\t高橋 次郎\t0\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\n");
        // The sums in minutes: 1440 for April 1 to 3, 240 for Saturday, 480 for Sunday and 490 for
        // the night shift make 2650. Of these, 1920 are regular (1440 + 480), 250 overtime (240 +
        // 10) and 480 Sunday's. The 420 of night work and the final 240 of Saturday are parts of
        // those, shown a second time.
        QTest::newRow("one, minutes")
            << QStringList{"summary", "--month", "2026-04", "--code", "0001", "--minutes"}
            << QStringLiteral("0001\t山田 太郎\t7\t2650\t1920\t250\t0\t420\t480\t240\n");
        QTest::newRow("a retired one by code")
            << QStringList{"summary", "--month=2026-02", "--code=0003"}
            << QStringLiteral("0003\t鈴木 一郎\t1\t8.00\t8.00\t0.00\t0.00\t0.00\t0.00\t0.00\n");
        QTest::newRow("March") << QStringList{"summary", "--month", "2026-03", "--code", "0001"}
                               << QStringLiteral(
                                      "0001\t山田 太郎\t3\t26.00\t24.00\t2.00\t0.00\t0.00\t0.00\t0.00\n");
    }

    void summary()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const Run r = run(arguments);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, expected);
        QCOMPARE(r.code, 0);
    }

    void overtime()
    {
        // For employee 1 the second figure adds Sunday's eight hours to the overtime: 250 + 480 =
        // 730 minutes, or 12.17 hours.
        Run r = run({"overtime", "--month", "2026-04", "--all"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The best average is March and April: (2:00 + 12:10) / 2 = 7:05.
        QCOMPARE(r.out, QStringLiteral("0001\t山田 太郎\t4.17\t12.17\t7.08\t4.17\t0\tok\n"
                                       "0002\t佐藤 花子\t0.00\t0.00\t0.00\t0.00\t0\tok\n"
                                       "0004\t高橋 次郎\t0.00\t0.00\t0.00\t0.00\t0\tok\n"));
        // The stored rules decide: a monthly limit of three hours without a special clause.
        WorkingTimeRules rules;
        // 180 minutes is below April's 250, so the fifth figure goes from 0 to 1 and the verdict
        // to violation. The exit code stays 0: a broken limit is a result, not a failed run.
        rules.monthlyLimit = 180;
        WorkingTimeStore::writeRules(*m_db->connection(), rules);
        r = run({"overtime", "--month", "2026-04", "--code", "0001", "--minutes"});
        QCOMPARE(r.out, QStringLiteral("0001\t山田 太郎\t250\t730\t425\t250\t1\tviolation\n"));
        QCOMPARE(r.code, 0);
    }

    // No holidays are stored at this point, so the list is calculated. May 3 is a Sunday and May 4
    // and 5 are holidays already, so the substitute day falls on May 6; September 22 is a holiday
    // because it stands between two others.
    void holidaysOfAYear()
    {
        const Run r = run({"holidays", "--year", "2026"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral(
                            "2026/01/01\t元日\n2026/01/12\t成人の日\n2026/02/11\t建国記念の日\n"
                            "2026/02/23\t天皇誕生日\n2026/03/20\t春分の日\n2026/04/29\t昭和の日\n"
                            "2026/05/03\t憲法記念日\n2026/05/04\tみどりの日\n2026/05/05\tこどもの日\n"
                            "2026/05/06\t振替休日\n2026/07/20\t海の日\n2026/08/11\t山の日\n"
                            "2026/09/21\t敬老の日\n2026/09/22\t国民の休日\n2026/09/23\t秋分の日\n"
                            "2026/10/12\tスポーツの日\n2026/11/03\t文化の日\n2026/11/23\t勤労感謝の日\n"));
    }

    void importReplacesTheYearsItCovers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("syukujitsu.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Cp932::encode(QStringLiteral("国民の祝日・休日月日,国民の祝日・休日名称\r\n"
                                                "2026/1/1,元日\r\n2026/9/22,休日\r\n")));
        file.close();

        qputenv("CLOCKLOG_ADMIN_PASSWORD", "wrong");
        Run r = run({"holidays", "--import", path});
        QCOMPARE(r.code, 2);
        QCOMPARE(m_db->count(QStringLiteral("T_SYUKUJITSU")), 0);

        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
        r = run({"holidays", "--import", path});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        QVERIFY(r.err.contains(QStringLiteral("2026年から2026年までの祝日2件を登録しました。")));
        // Only the two imported days are left of the eighteen calculated for 2026, and September
        // 22 now has the file's name. 2027 is not in the file and keeps its calculated list.
        QCOMPARE(run({"holidays", "--year", "2026"}).out,
                 QStringLiteral("2026/01/01\t元日\n2026/09/22\t休日\n"));
        QCOMPARE(run({"holidays", "--year", "2027"}).out.count(QLatin1Char('\n')), 17);
        // The imported year's calendar decides the company's rest days too: 5/4 is now a
        // working day, so its hours are no company rest-day work.
        m_db->addCard(4, QDate(2026, 5, 4), at(QDate(2026, 5, 4), 9), at(QDate(2026, 5, 4), 18), 1.0);
        QCOMPARE(run({"summary", "--month", "2026-05", "--code", "0004"}).out,
                 QStringLiteral("0004\t高橋 次郎\t1\t8.00\t8.00\t0.00\t0.00\t0.00\t0.00\t0.00\n"));
    }

    void refusals_data()
    {
        // Exit code 1 stands for wrong arguments, 4 for an unknown employee code and 5 for a file
        // that cannot be read. The message is only a fragment to look for in the error text.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("summary without scope")
            << QStringList{"summary", "--month", "2026-04"} << 1 << QStringLiteral("--all");
        QTest::newRow("overtime without month")
            << QStringList{"overtime", "--all"} << 1 << QStringLiteral("--month");
        QTest::newRow("unknown code")
            << QStringList{"overtime", "--month", "2026-04", "--code", "9999"} << 4 << QStringLiteral("9999");
        QTest::newRow("holidays without a choice")
            << QStringList{"holidays"} << 1 << QStringLiteral("--year");
        QTest::newRow("holidays with both") << QStringList{"holidays", "--year", "2026", "--import", "x.csv"}
                                            << 1 << QStringLiteral("--import");
        QTest::newRow("a year before the law")
            << QStringList{"holidays", "--year", "1900"} << 1 << QStringLiteral("1948");
        QTest::newRow("a file that is not there")
            << QStringList{"holidays", "--import", "/nonexistent/syukujitsu.csv"} << 5
            << QStringLiteral("読めません");
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = run(arguments);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    void brokenFileStoresNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("syukujitsu.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            Cp932::encode(QStringLiteral("国民の祝日・休日月日,国民の祝日・休日名称\r\n2026/1/1,元日\r\n"
                                         "2026/2/30,休日\r\n")));
        file.close();
        const Run r = run({"holidays", "--import", path});
        QCOMPARE(r.code, 5);
        QVERIFY(r.err.contains(QStringLiteral("3行目")));
        QCOMPARE(m_db->count(QStringLiteral("T_SYUKUJITSU")), 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkingTimeCtl)
#include "tst_workingtimectl.moc"
