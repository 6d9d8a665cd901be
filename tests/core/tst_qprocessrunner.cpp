#include "qprocessrunner.h"

#include "testenvironment.h"
#include "toolstandin.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

class tst_QProcessRunner : public QObject
{
    Q_OBJECT

private slots:
    // A tool runs in a session of its own, so that it has no controlling terminal to ask
    // questions on (gbak asks for a backup's next volume on /dev/tty) even when the program
    // was started from one: it is its session's leader, and the session is not the program's.
    void toolsRunWithoutTheProgramsTerminal()
    {
        QProcessRunner runner;
        const ProcessRunner::Result result =
            runner.run(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("echo $$ $(cut -d' ' -f6 /proc/$$/stat)")},
                       QProcessEnvironment::systemEnvironment(), std::chrono::seconds(30), {});
        QVERIFY2(result.started, qPrintable(result.errorString));
        QCOMPARE(result.exitCode, 0);
        const QStringList ids =
            QString::fromLatin1(result.standardOutput).simplified().split(QLatin1Char(' '));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(1), ids.at(0));
        QVERIFY(ids.at(1).toLongLong() != qint64(::getsid(0)));
    }

    // A tool that is no longer wanted is asked to end (SIGTERM) before anything harder: gbak
    // killed outright can leave Firebird's shared lock table locked for every other process.
    void endedToolIsAskedFirst_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("past its time limit") << false;
        QTest::newRow("cancelled by the poll") << true;
    }

    void endedToolIsAskedFirst()
    {
        QFETCH(bool, cancel);
        ToolStandIn tool;
        tool.holdAtStart();
        QVERIFY(tool.isValid());
        // The stand-in waits from its start on; the run ends it only once it is sure to be
        // waiting, so that the signal meets it and not its start-up.
        const ProcessRunner::Result result = QProcessRunner().run(
            tool.program(), {}, QProcessEnvironment::systemEnvironment(),
            cancel ? std::chrono::milliseconds(std::chrono::minutes(5)) : std::chrono::milliseconds(1),
            [&] { return QTest::qWaitFor([&] { return tool.isHeld(); }, 60000) && !cancel; });
        QVERIFY(result.started);
        QCOMPARE(result.cancelled, cancel);
        QCOMPARE(result.timedOut, !cancel);
        QCOMPARE(tool.signalsReceived(), QList<int>{SIGTERM});
        QVERIFY(TestEnvironment::processEnded(tool.heldPid()));
    }

    // A tool that does not listen to SIGTERM is killed after a grace of a few seconds.
    void toolThatIgnoresTermIsKilled()
    {
        ToolStandIn tool;
        tool.holdAtStart();
        tool.ignoreTerm();
        QVERIFY(tool.isValid());
        const ProcessRunner::Result result = QProcessRunner().run(
            tool.program(), {}, QProcessEnvironment::systemEnvironment(), std::chrono::milliseconds(1),
            [&] { return QTest::qWaitFor([&] { return tool.isHeld(); }, 60000); });
        QVERIFY(result.timedOut);
        QVERIFY(result.crashed);
        QCOMPARE(tool.signalsReceived(), QList<int>{SIGTERM});
        QVERIFY(TestEnvironment::processEnded(tool.heldPid()));
    }

    // The limit passes while the poll runs, and the tool ends in that moment too: it ended by
    // itself, and its own result stands.
    void toolThatEndsDuringTheLastPollIsNotLate()
    {
        ToolStandIn tool;
        tool.holdAtStart();
        tool.exitWith(7);
        QVERIFY(tool.isValid());
        bool ended = false;
        const ProcessRunner::Result result = QProcessRunner().run(
            tool.program(), {}, QProcessEnvironment::systemEnvironment(), std::chrono::milliseconds(1), [&] {
                if (!QTest::qWaitFor([&] { return tool.release(); }, 60000))
                    return true;
                ended = QTest::qWaitFor([&] { return TestEnvironment::processEnded(tool.heldPid()); }, 60000);
                return true;
            });
        QVERIFY(ended);
        QVERIFY(!result.timedOut);
        QVERIFY(!result.cancelled);
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, 7);
        QVERIFY(tool.signalsReceived().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_QProcessRunner)

#include "tst_qprocessrunner.moc"
