#include "singleinstance.h"
#include "testenvironment.h"

#include <QElapsedTimer>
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
        // The signal may meet the start-up sequence (the card sheet opens after the first
        // activation) anywhere: it waits in its socket until the main window can answer it.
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

    void backupFailedOnLogoutIsShownAtNextStart()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString settingsFile = home.path() + QStringLiteral("/.config/QUILLMARK/CLOCKLOG.conf");
        const QString log =
            home.path() + QStringLiteral("/.local/share/QUILLMARK/CLOCKLOG/backup-failures.log");
        // A gbak whose disk is full.
        const QString tool = home.path() + QStringLiteral("/gbak");
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho 'gbak: ERROR:No space left on device' >&2\nexit 1\n");
        }
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The installation's first start makes its databases and settings; only then is the
        // tool named (a settings file written before the first start would make it a later one).
        QProcess zero;
        QVERIFY(startAndWait(zero, home.path()));
        zero.kill();
        QVERIFY(zero.waitForFinished(30000));
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            QVERIFY(!settings.value(QStringLiteral("Path/DBPath")).toString().isEmpty());
            settings.setValue(QStringLiteral("Path/GBAKPath"), tool);
        }

        // The session ends: the program closes on SIGTERM, its automatic backup fails.
        QProcess first;
        QVERIFY(startAndWait(first, home.path()));
        QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
        QVERIFY2(first.waitForFinished(30000), "still running after the signal");
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(QFileInfo::exists(log));
        QFile recorded(log);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QVERIFY(recorded.readAll().contains("gbak: ERROR:No space left on device"));
        recorded.close();
        // The ring did not move over a backup that was not written.
        QVERIFY(
            !QSettings(settingsFile, QSettings::IniFormat).contains(QStringLiteral("Kankyo/BackUpCount")));

        // The next start shows it (and takes it, so that it is shown once).
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Kankyo/AutoBackUp"), QStringLiteral("False"));
        }
        QProcess second;
        QVERIFY(startAndWait(second, home.path()));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(log), 20000);
        QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
        QVERIFY2(second.waitForFinished(30000), "still running after the signal");
        QVERIFY(!QFileInfo::exists(log));
    }

private:
    // Starts the program and waits until its main window has come up.
    bool startAndWait(QProcess &clocklog, const QString &home)
    {
        clocklog.setProcessEnvironment(environment(home));
        clocklog.start(program(), {});
        if (!clocklog.waitForStarted())
            return false;
        SingleInstance asker;
        QElapsedTimer clock;
        clock.start();
        while (!(asker.askRunningCopy(1000) && asker.confirmed())) {
            if (clock.elapsed() > 60000 || clocklog.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return clocklog.state() == QProcess::Running;
    }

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
