#include "singleinstance.h"
#include "testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The real program, ended by a signal as a logout, systemctl or kill would end it: it has to
// leave through the main window's own close, not carry on without its databases.
class tst_TerminationSignal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::isolate();
        // The program's single-instance socket lives in a runtime folder of this test only, so
        // that a copy running on this desktop is neither asked nor disturbed.
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
    }

    void endsThroughTheMainWindow_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void endsThroughTheMainWindow()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString settingsFile = home.path() + QStringLiteral("/.config/QUILLMARK/CLOCKLOG.conf");
        const QString database =
            home.path() + QStringLiteral("/.local/share/QUILLMARK/CLOCKLOG/data/DATA.FDB");

        QProcess clocklog;
        clocklog.setProcessEnvironment(environment(home.path()));
        clocklog.start(program(), {});
        QVERIFY(clocklog.waitForStarted());
        const auto stopLeftover = qScopeGuard([&clocklog] {
            if (clocklog.state() != QProcess::NotRunning) {
                clocklog.kill();
                clocklog.waitForFinished(10000);
            }
        });

        // Once its main window is up, the program confirms that it came forward; by then its
        // databases are attached and its event loop runs.
        SingleInstance asker;
        QTRY_VERIFY_WITH_TIMEOUT(asker.askRunningCopy(1000) && asker.confirmed(), 60000);
        QVERIFY(QFileInfo::exists(database));
        // The window's place is written only on the way out.
        QVERIFY(
            !QSettings(settingsFile, QSettings::IniFormat).childGroups().contains(QStringLiteral("Fmain")));
        // Lets the start-up sequence (the card sheet opens after the first activation) finish.
        QTest::qWait(1000);
        QCOMPARE(clocklog.state(), QProcess::Running);

        QCOMPARE(::kill(pid_t(clocklog.processId()), signalNumber), 0);
        QVERIFY2(clocklog.waitForFinished(15000), "still running after the signal");
        QCOMPARE(clocklog.exitStatus(), QProcess::NormalExit);
        const QByteArray errors = clocklog.readAllStandardError();
        QVERIFY2(clocklog.exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("shutdown"), errors.constData());

        const QSettings settings(settingsFile, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Fmain/State")).toString(), QStringLiteral("wsNormal"));
        QVERIFY(settings.value(QStringLiteral("Fmain/Width")).toInt() > 0);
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

QTEST_MAIN(tst_TerminationSignal)
#include "tst_terminationsignal.moc"
