/*
 * Runs the card commands end to end against a database made afresh for each test, with two
 * employees in it. Short commands go through ctl() while a timer lays the virtual card down, and
 * their exit code, output and messages are compared. The terminal runs as a separate QProcess
 * whose two streams are gathered by signal handlers, so the test can wait for a line before it
 * moves the card again. Its punches are then checked against the clock-in times read back from the
 * database.
 */
#include "ctlrun.h"
#include "testdatabase.h"
#include "virtualcardprocess.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>

// clocklogctl's IC card commands against the tests' pcscd and virtual card: registration (also
// of a card that is someone else's), the list, removal, and the punch terminal without a
// display as a process of its own, on exact output.
class tst_IcCardCtl : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QStringList db() const { return {QStringLiteral("--db"), m_db->attendancePath()}; }

    // Runs the command while the card is laid on the reader shortly after it starts waiting.
    Run withTouch(const QStringList &arguments, VirtualCardProcess &card, const QString &id)
    {
        // The lambda runs from this thread's event loop, so it relies on ctl() handling events
        // while the command waits for a card.
        QTimer::singleShot(200, [&card, id] { card.insert(id); });
        const Run run = ctl(db() + arguments);
        // Leaves the reader empty, so that the next insert is a new touch.
        card.remove();
        return run;
    }

    // The column name goes in through arg() because SQL cannot bind an identifier; the employee's
    // id is bound. The format is the one the terminal prints, down to the minute, so the result
    // can be compared as text.
    QString stored(const QString &column, int syainId) const
    {
        return m_db
            ->query(
                QStringLiteral("SELECT %1 AS T FROM T_CLOCKLOG WHERE SYAIN_ID = :S AND IN_TIME IS NOT NULL")
                    .arg(column),
                {{QStringLiteral("S"), syainId}})
            .firstValue(QStringLiteral("T"))
            .toDateTime()
            .toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    }

private slots:
    void initTestCase()
    {
        // A failure here keeps Qt Test from running the test functions, which would otherwise wait
        // for a reader that is not there.
        if (!VirtualCardProcess::available())
            QFAIL("run through tests/iccard/withpcscd.sh");
        TestDatabase::initEnvironment();
    }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        // Has to match the KANRI_PASSWORD set just above; the terminal started as a child process
        // inherits it.
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
    }

    void cleanup() { m_db.reset(); }

    void registerListRemove()
    {
        VirtualCardProcess card;
        const Run first =
            withTouch({QStringLiteral("card-register"), QStringLiteral("--code"), QStringLiteral("0001")},
                      card, QStringLiteral("012E4CD12A3B4C5D"));
        QCOMPARE(first.code, 0);
        // The prompt goes to standard error, so standard output holds just the tab-separated
        // result line.
        QCOMPARE(first.out, QStringLiteral("012E4CD12A3B4C5D\t0001\t山田 太郎\n"));
        QVERIFY2(first.err.contains(QStringLiteral("カードをタッチしてください")), qPrintable(first.err));

        // The same card for another employee: refused, naming whose it is.
        const Run taken =
            withTouch({QStringLiteral("card-register"), QStringLiteral("--code"), QStringLiteral("0002")},
                      card, QStringLiteral("012E4CD12A3B4C5D"));
        QCOMPARE(taken.code, int(ClockLogCtl::Refused));
        QCOMPARE(taken.out, QString());
        QVERIFY2(taken.err.contains(QStringLiteral("0001（山田 太郎）")), qPrintable(taken.err));

        const Run second =
            withTouch({QStringLiteral("card-register"), QStringLiteral("--code"), QStringLiteral("0002")},
                      card, QStringLiteral("04A1B2C3"));
        QCOMPARE(second.code, 0);

        const Run list = ctl(db() + QStringList{QStringLiteral("card-list")});
        QCOMPARE(list.code, 0);
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Three registrations were tried and one refused, which leaves two lines.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("012E4CD12A3B4C5D\t0001\t山田 太郎\t")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("04A1B2C3\t0002\t佐藤 花子\t")));
        // Sections count from 0: identifier, code, name, then the time as section 3. The space
        // inside the time does not split it, as the separator is a tab.
        QVERIFY(QDateTime::fromString(lines.at(1).section(QLatin1Char('\t'), 3),
                                      QStringLiteral("yyyy/MM/dd HH:mm"))
                    .isValid());

        // Lower case with colons has to find the card listed as 04A1B2C3.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("card-remove"), QStringLiteral("--card"),
                                        QStringLiteral("04:a1:b2:c3")})
                     .code,
                 0);
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("card-list"), QStringLiteral("--code"),
                                        QStringLiteral("0002")})
                     .out,
                 QString());
        // Removing the same card a second time is told as not found, not as a success.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("card-remove"), QStringLiteral("--card"),
                                        QStringLiteral("04A1B2C3")})
                     .code,
                 int(ClockLogCtl::NotFound));
    }

    void registrationWithoutATouchEnds()
    {
        // No card process exists in this test, so the wait can end just by --timeout.
        const Run run =
            ctl(db() + QStringList{QStringLiteral("card-register"), QStringLiteral("--code"),
                                   QStringLiteral("0001"), QStringLiteral("--timeout"), QStringLiteral("1")});
        QCOMPARE(run.code, int(ClockLogCtl::Refused));
        QVERIFY2(run.err.contains(QStringLiteral("カードがタッチされませんでした。")), qPrintable(run.err));
    }

    void terminalWithoutADisplay()
    {
        VirtualCardProcess card;
        QVERIFY(withTouch({QStringLiteral("card-register"), QStringLiteral("--code"), QStringLiteral("0001")},
                          card, QStringLiteral("01010101"))
                    .code == 0);
        QVERIFY(withTouch({QStringLiteral("card-register"), QStringLiteral("--code"), QStringLiteral("0002")},
                          card, QStringLiteral("02020202"))
                    .code == 0);

        QProcess terminal;
        QString out;
        QString err;
        // Both handlers run while the QTRY macros below spin the event loop; out and err grow as
        // the terminal prints.
        connect(&terminal, &QProcess::readyReadStandardOutput, this,
                [&] { out += QString::fromUtf8(terminal.readAllStandardOutput()); });
        connect(&terminal, &QProcess::readyReadStandardError, this,
                [&] { err += QString::fromUtf8(terminal.readAllStandardError()); });
        terminal.start(QStringLiteral(CLOCKLOG_CTL), db() + QStringList{QStringLiteral("card-terminal")});
        QVERIFY(terminal.waitForStarted(10000));

        // A clock-in, the same card again at once, a card nobody has.
        QVERIFY(card.insert(QStringLiteral("01010101")));
        // Counting line ends waits for a whole line, not for the first part of one.
        QTRY_COMPARE_WITH_TIMEOUT(out.count(QLatin1Char('\n')), 1, 20000);
        QVERIFY(card.remove());
        QVERIFY(card.insert(QStringLiteral("01010101")));
        // Refusals go to standard error, so the count of lines in out stays at 1 through this
        // touch and the next.
        QTRY_VERIFY_WITH_TIMEOUT(err.contains(QStringLiteral("0001\t打刻済みです")), 20000);
        QVERIFY(card.remove());
        QVERIFY(card.insert(QStringLiteral("0A0B0C0D")));
        QTRY_VERIFY_WITH_TIMEOUT(err.contains(QStringLiteral("0A0B0C0D\t登録されていないカードです")), 20000);
        QVERIFY(card.remove());

        // The reader unplugged and back: said, and the terminal goes on.
        QVERIFY(VirtualCardProcess::stopDaemon());
        // Waiting for the message makes sure the terminal has noticed the loss before the daemon
        // returns; a quick restart could pass unseen.
        QTRY_VERIFY_WITH_TIMEOUT(err.contains(QStringLiteral("カードリーダー")), 20000);
        QVERIFY(VirtualCardProcess::startDaemon());
        VirtualCardProcess again;
        // The card program tries its connection once, so the restarted reader must already be
        // listening here.
        QVERIFY(again.insert(QStringLiteral("02020202")));
        // The second line in all: one from the first card, one from this. The longer limit leaves
        // time for the terminal to find the reader again.
        QTRY_COMPARE_WITH_TIMEOUT(out.count(QLatin1Char('\n')), 2, 30000);

        ::kill(pid_t(terminal.processId()), SIGTERM);
        QVERIFY(terminal.waitForFinished(20000));
        // A process killed by an unhandled SIGTERM would give CrashExit, so this shows that the
        // terminal catches the signal and ends by itself.
        QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
        QCOMPARE(terminal.exitCode(), 0);
        // Takes what the handler has not yet read, before the exact comparison.
        out += QString::fromUtf8(terminal.readAllStandardOutput());
        // The expected times come from the database, not from the test's clock, so a minute that
        // turns during the test does no harm.
        QCOMPARE(out, stored(QStringLiteral("IN_TIME"), 1) + QStringLiteral("\t0001\t山田 太郎\t出勤\n") +
                          stored(QStringLiteral("IN_TIME"), 2) + QStringLiteral("\t0002\t佐藤 花子\t出勤\n"));
        // Each touch rang the bell: once for a punch, twice for a refusal.
        QCOMPARE(err.count(QLatin1Char('\a')), 1 + 2 + 2 + 1);
    }
};

QTEST_GUILESS_MAIN(tst_IcCardCtl)
#include "tst_iccardctl.moc"
