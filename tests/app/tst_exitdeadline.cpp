#include "exitdeadline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Run as its own child, the test binary stands for a program whose end never comes: it arms
// the deadline the way the program does and then waits for ever.
constexpr char kChildVariable[] = "CLOCKLOG_EXIT_DEADLINE_CHILD";

[[noreturn]] void runChild(const QByteArray &how)
{
    if (how == "exit") {
        // A clean-up at exit that never ends, registered first as a library loaded with the
        // program registers its own.
        std::atexit([] {
            for (;;)
                ::pause();
        });
        ExitDeadline::armAtExit();
        std::exit(0);
    }
    // Something had put its own handler in the way; the deadline takes SIGALRM back.
    std::signal(SIGALRM, SIG_IGN);
    ExitDeadline::arm(1);
    for (;;)
        ::pause();
}

} // namespace

class tst_ExitDeadline : public QObject
{
    Q_OBJECT

private slots:
    void endsAProcessThatDoesNotEnd_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::newRow("after the event loop") << QByteArray("loop");
        QTest::newRow("in exit()") << QByteArray("exit");
    }

    void endsAProcessThatDoesNotEnd()
    {
        QFETCH(QByteArray, how);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(how));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Far beyond the deadline, so that only a process the deadline did not end is left.
        const bool ended = child.waitForFinished((int(ExitDeadline::Seconds) + 30) * 1000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the process outlived its deadline");
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }
};

int main(int argc, char **argv)
{
    const QByteArray how = qgetenv(kChildVariable);
    if (!how.isEmpty())
        runChild(how);
    QCoreApplication application(argc, argv);
    tst_ExitDeadline test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitdeadline.moc"
