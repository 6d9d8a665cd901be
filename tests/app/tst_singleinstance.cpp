#include "singleinstance.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Two real copies of the program on one desktop: the test process plays one of them through
// the same class the program uses, the built program plays the other.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::isolate();
        // The sockets live in a runtime folder of this test only, so that a copy of the
        // program running on this desktop is not disturbed.
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY(
            SingleInstance::defaultName().startsWith(m_runtime.path() + QStringLiteral("/CLOCKLOGMutex-")));
        QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
    }

    void namePerUserAndDesktop()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":7");
        const QString seven = SingleInstance::defaultName();
        qputenv("DISPLAY", ":8");
        const QString eight = SingleInstance::defaultName();
        qputenv("DISPLAY", ":7");
        QCOMPARE(SingleInstance::defaultName(), seven);
        QVERIFY(seven != eight);
        qputenv("DISPLAY", display);
    }

    // Without XDG_RUNTIME_DIR the name lies in a folder of this user alone, never in the
    // shared temporary folder where another user could listen under it.
    void privateFolderWithoutRuntimeDir()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString name = SingleInstance::defaultName();
        qputenv("XDG_RUNTIME_DIR", runtime);
        const QString folder = QFileInfo(name).absolutePath();
        QVERIFY2(folder != QDir::tempPath(), qPrintable(name));
        QVERIFY(QDir::isAbsolutePath(name));
        QCOMPARE(TestEnvironment::permissionBits(folder), 0700);
        QCOMPARE(QFileInfo(folder).ownerId(), uint(::geteuid()));
    }

    void lockOfSomeoneElseIsSaid_data()
    {
        QTest::addColumn<bool>("otherOwner"); // else: read-only for this user
        QTest::newRow("lock of another user") << true;
        QTest::newRow("read-only lock") << false;
    }

    void lockOfSomeoneElseIsSaid()
    {
        QFETCH(bool, otherOwner);
        if (otherOwner != (::geteuid() == 0))
            QSKIP(otherOwner ? "only root can give a file to another user" : "root writes a read-only file");
        QTemporaryDir home;
        const QString name = SingleInstance::defaultName();
        SingleInstance instance(name);
        QCOMPARE(instance.obstacle(), QString());
        {
            QFile lock(instance.lockPath());
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        const auto removeLock = qScopeGuard([&] { QFile::remove(instance.lockPath()); });
        if (otherOwner)
            QCOMPARE(::chown(QFile::encodeName(instance.lockPath()).constData(), 65534, 65534), 0);
        else
            QVERIFY(QFile::setPermissions(instance.lockPath(), QFile::ReadOwner));
        QVERIFY2(instance.obstacle().contains(instance.lockPath()), qPrintable(instance.obstacle()));

        // The program says so at once, on its error output and in a message box, instead of
        // waiting and ending without a word; the box stays until the user closes it.
        QProcess second;
        second.setProcessEnvironment(environment(home.path()));
        second.start(program(), {});
        QVERIFY(second.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += second.readAllStandardError()).contains(QFile::encodeName(instance.lockPath())), 20000);
        QVERIFY(second.state() == QProcess::Running);
        // It never went on to the settings or the database.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.config/QUILLMARK/CLOCKLOG.conf")));
        second.kill();
        second.waitForFinished();
    }

    void secondStartAsksTheFirstAndEnds()
    {
        SingleInstance first;
        QVERIFY(!first.askRunningCopy(500));
        QVERIFY(first.listen());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        QTemporaryDir home;
        QProcess second;
        second.setProcessEnvironment(environment(home.path()));
        QElapsedTimer clock;
        clock.start();
        second.start(program(), {});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(raised.count(), 1);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // It ended before reading the settings or opening a database.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.config/QUILLMARK/CLOCKLOG.conf")));
        QVERIFY(!QFileInfo::exists(home.path() +
                                   QStringLiteral("/.local/share/QUILLMARK/CLOCKLOG/data/DATA.FDB")));
    }

    void runningProgramComesForward()
    {
        QTemporaryDir home;
        QProcess first;
        first.setProcessEnvironment(environment(home.path()));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(), {});
        QVERIFY(first.waitForStarted());

        // Once its main window is up, the program confirms that it came forward.
        SingleInstance second;
        QTRY_VERIFY_WITH_TIMEOUT(second.askRunningCopy(1000) && second.confirmed(), 30000);
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that died leaves its socket behind; the next start is not fooled by it.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(second.name()));
        SingleInstance next;
        QVERIFY(!next.askRunningCopy(500));
        QVERIFY(next.listen());
        QVERIFY(next.isListening());
    }

    // Two starts within milliseconds, again and again: each time exactly one copy runs and
    // the other ends, however their starts interleave.
    void simultaneousStartsLeaveOne()
    {
        QTemporaryDir home;
        for (int round = 0; round < 6; ++round) {
            QProcess a;
            QProcess b;
            // The copy left running is killed at the end of the round, perhaps while its engine
            // holds a mutex in the lock files: the next round's copies get lock files of their own.
            QProcessEnvironment env = environment(home.path());
            const QString lock = home.filePath(QStringLiteral("fblock%1").arg(round));
            QVERIFY(QDir().mkpath(lock));
            env.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
            for (QProcess *copy : {&a, &b}) {
                copy->setProcessEnvironment(env);
                copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            }
            a.start(program(), {});
            b.start(program(), {});
            QVERIFY(a.waitForStarted());
            QVERIFY(b.waitForStarted());
            QTRY_VERIFY2_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning,
                                      qPrintable(QStringLiteral("round %1: both copies run").arg(round)),
                                      20000);
            QProcess &ended = a.state() == QProcess::NotRunning ? a : b;
            QProcess &running = &ended == &a ? b : a;
            QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
            QCOMPARE(ended.exitCode(), 0);
            QCOMPARE(running.state(), QProcess::Running);
            // The one that runs is the one later starts reach.
            SingleInstance later;
            QVERIFY(later.askRunningCopy(5000));
            QVERIFY(!later.listen());
            QCOMPARE(running.state(), QProcess::Running);
            running.kill();
            QVERIFY(running.waitForFinished(10000));
        }
    }

private:
    static QString program() { return TestEnvironment::binaryDir() + QStringLiteral("/src/clocklog"); }

    static QProcessEnvironment environment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("FIREBIRD"));
        return env;
    }

    QTemporaryDir m_runtime;
};

QTEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
