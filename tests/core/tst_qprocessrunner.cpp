#include "qprocessrunner.h"

#include <QtTest>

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
};

QTEST_GUILESS_MAIN(tst_QProcessRunner)

#include "tst_qprocessrunner.moc"
