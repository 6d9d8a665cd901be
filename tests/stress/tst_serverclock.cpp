#include "appfixture.h"
#include "clocklogctl.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "settingskeys.h"
#include "testdatabase.h"
#include "testservices.h"
#include "tf_syukkin_dlg.h"
#include "tf_taikin_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QtTest>

#include <memory>

// A database server whose clock runs in another time zone than the PCs (a Debian server left
// on UTC, PCs in Japan): the program names both clocks and the likely cause when it connects,
// the punch dialogs show it in red, clocklogctl says it on standard error. The fixture's
// server runs with TZ=UTC; this test runs with TZ=Asia/Tokyo.
class tst_ServerClock : public QObject
{
    Q_OBJECT

    std::optional<FbTestServer> m_server;
    QString m_location;

    // The warning the program gives for the zone server, read from a connection of its own.
    static QString warningAt(DataModules &data, const QString &location)
    {
        FbTestServer::useDatabase(data, location);
        return data.DM_db_m.serverClockWarning();
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QCOMPARE(qEnvironmentVariable("TZ"), QStringLiteral("Asia/Tokyo"));
        m_server.emplace(FbTestServer::fixture("CLOCKLOG_FBSERVER_UTC_STATE"));
        QVERIFY2(m_server->isConfigured(), "the fixture's server in another zone is not running");
        m_location = m_server->createAttendanceDatabase(QStringLiteral("clock.fdb"));
        m_server->createPostalDatabase(QStringLiteral("clockzip.fdb"));
        FbTestServer::addEmployee(m_location, 1, QStringLiteral("0001"), QStringLiteral("山田"));
    }

    void connectingNamesBothClocksAndTheZone()
    {
        DataModules data(FbTestServer::account());
        const QString warning = warningAt(data, m_location);
        const std::optional<FbConnection::ClockSample> sample = data.DM_db_m.SQLC_DB.clockSample();
        QVERIFY(sample);
        // Nine hours behind Tokyo, give or take the moment between the two readings.
        QVERIFY2(qAbs(sample->server.secsTo(sample->pc) - 9 * 3600) < 120,
                 qPrintable(sample->server.toString() + QLatin1Char(' ') + sample->pc.toString()));
        QVERIFY2(!warning.isEmpty(), "no warning");
        QVERIFY2(warning.contains(DateTimes::dateTimeText(sample->server)), qPrintable(warning));
        QVERIFY2(warning.contains(DateTimes::dateTimeText(sample->pc)), qPrintable(warning));
        QVERIFY(warning.contains(QStringLiteral("9時間遅れて")));
        QVERIFY(warning.contains(QStringLiteral("タイムゾーン")));
        QVERIFY(warning.contains(QStringLiteral("timedatectl set-timezone Asia/Tokyo")));
        QVERIFY(warning.contains(QStringLiteral("Firebird のサービスを再起動")));

        // Connected to a server whose clock agrees (the embedded engine runs in this PC's
        // zone), the warning is gone: it lasts as long as the clocks disagree.
        TestDatabase local;
        QCOMPARE(warningAt(data, local.attendancePath()), QString());
        QVERIFY(data.DM_db_m.SQLC_DB.clockSample());
        QVERIFY(!warningAt(data, m_location).isEmpty());
    }

    void punchDialogsShowItInRed()
    {
        TestServices s;
        const QString warning = warningAt(*s.modules, m_location);
        QVERIFY(!warning.isEmpty());
        QString shown = warning;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        TF_syukkin_dlg in(s, &s.mainWindow);
        TF_taikin_dlg out(s, &s.mainWindow);
        for (PunchDialog *dialog : {static_cast<PunchDialog *>(&in), static_cast<PunchDialog *>(&out)}) {
            QVERIFY(dialog->L_CLOCK_WARNING);
            QCOMPARE(dialog->L_CLOCK_WARNING->text(), shown);
            QCOMPARE(dialog->L_CLOCK_WARNING->palette().color(QPalette::WindowText), QColor(255, 0, 0));
            // Below the buttons, all of it inside the dialog.
            QVERIFY(dialog->L_CLOCK_WARNING->geometry().top() > dialog->BB_OK->geometry().bottom());
            QVERIFY(dialog->L_CLOCK_WARNING->geometry().bottom() < dialog->height());
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        }
        QVERIFY(in.height() > TF_syukkin_dlg::ClientHeight);
        QVERIFY(out.height() > TF_taikin_dlg::ClientHeight);

        // Once the clocks agree the dialogs are as designed again.
        QCOMPARE(warningAt(*s.modules, s.database.attendancePath()), QString());
        TF_syukkin_dlg again(s, &s.mainWindow);
        QVERIFY(!again.L_CLOCK_WARNING);
        QCOMPARE(again.height(), TF_syukkin_dlg::ClientHeight);
    }

    void mainWindowWarnsOncePerStart()
    {
        namespace K = SettingsKeys;
        AppFixture app;
        app.store->writeString(K::Path, K::DBPath, m_server->folder() + QStringLiteral("/db/clock.fdb"));
        app.store->writeString(K::Path, K::ZIPPath, m_server->folder() + QStringLiteral("/db/clockzip.fdb"));
        app.store->writeString(K::Kankyo, K::Server, K::False);
        app.store->writeString(K::Path, K::SV_PROTOCOL, QStringLiteral("TCP"));
        app.store->writeString(K::Path, K::SV_CONNECT, QStringLiteral("NAME"));
        app.store->writeString(K::Path, K::SV_NAME, QStringLiteral("127.0.0.1/%1").arg(m_server->port()));
        app.store->writeString(K::Kankyo, K::FirstTime, K::False);
        TF_main &w = app.start();
        QVERIFY2(!w.startupFailed(), qPrintable(app.script.messageTexts().join(QLatin1Char('\n'))));
        QTRY_COMPARE(app.script.messages().size(), 1);
        QCOMPARE(app.script.messages().first().icon, Interaction::Icon::Warning);
        QCOMPARE(app.script.lastMessage(), app.modules->DM_db_m.serverClockWarning());

        // A reconnection finds the same: nobody is told twice in one run.
        FbConnection &db = app.modules->DM_db_m.SQLC_DB;
        db.disconnect();
        db.connect();
        QVERIFY(!app.modules->DM_db_m.serverClockWarning().isEmpty());
        // The warning is shown by a queued call: whatever the reconnection queued is delivered
        // before the count.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(app.script.messages().size(), 1);
    }

    void clocklogctlSaysItAndPunchesWithTheServersTime()
    {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const int code = ClockLogCtl::run({QStringLiteral("--db"), m_location, QStringLiteral("punch-in"),
                                           QStringLiteral("--code"), QStringLiteral("0001")},
                                          outStream, errStream);
        outStream.flush();
        errStream.flush();
        QVERIFY2(code == ClockLogCtl::Success, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("timedatectl set-timezone Asia/Tokyo")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("9時間遅れて")), qPrintable(err));

        // The time source stays what the settings choose: the database server's clock.
        FbConnection db(QStringLiteral("CHECK"));
        db.setDatabase(m_location);
        db.setAccount(FbTestServer::account());
        db.setSamplesServerClock(true);
        db.connect();
        const QDateTime stored = db.query(QStringLiteral("SELECT MAX(IN_TIME) AS T FROM T_CLOCKLOG"))
                                     .firstValue(QStringLiteral("T"))
                                     .toDateTime();
        const QDateTime serverNow = db.clockSample()->server;
        QVERIFY2(qAbs(stored.secsTo(serverNow)) < 300,
                 qPrintable(stored.toString() + QLatin1Char(' ') + serverNow.toString()));
        QVERIFY(out.contains(DateTimes::dateTimeWithWeekday(stored)));
    }
};

QTEST_MAIN(tst_ServerClock)
#include "tst_serverclock.moc"
