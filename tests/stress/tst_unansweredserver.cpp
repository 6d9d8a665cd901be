#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_clocklog.h"
#include "tf_syukkin_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <thread>

namespace {

const QString kUnreachable = QStringLiteral("データベースと接続できません。");

// The longest time the event loop did not turn while it ran for `span`: the clock's ticks ask
// the database every second, and a tick that waits on the database stops everything else.
qint64 longestStall(std::chrono::milliseconds span)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    ticker.start();
    QTest::qWait(int(span.count()));
    return qMax(longest, clock.elapsed() - last);
}

bool showsThisPcsTime(const QLabel *clock)
{
    const QDateTime now = DateTimes::nowLocal();
    return clock->text() == DateTimes::dateTimeWithWeekday(now) ||
           clock->text() == DateTimes::dateTimeWithWeekday(now.addSecs(-60));
}

} // namespace

// The server of an open card sheet stops answering: killed with its port then taken by a
// listener that accepts connections and never answers (a hung server, a half-open network),
// or frozen with the attachment open. The windows keep answering, the status bar says the
// server cannot be reached, the clock runs on this PC's time, a punch fails at once with the
// connection error, and everything works again once the server is back. The test runs a
// server of its own so that the outage touches no other test.
class tst_UnansweredServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_stateDir;
    std::optional<FbTestServer> m_server;
    int m_databases = 0;

    struct Window
    {
        explicit Window(const QString &location)
        {
            FbTestServer::useDatabase(*s.modules, location);
            w = std::make_unique<TF_clocklog>(s);
            w->show();
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w.get()))
                qWarning("the card sheet did not become active");
            if (w->CB_SYAIN_NAME->count() == 0)
                w->FormActivate();
            const int index = w->CB_SYAIN_NAME->findText(QStringLiteral("0001. 山田"));
            w->CB_SYAIN_NAME->setCurrentIndex(index);
            emit w->CB_SYAIN_NAME->activated(index);
        }
        // A clock-in as a person makes it, OK pressed; true when the time was stored.
        bool punchIn()
        {
            s.script.onDialog([](QDialog &d) {
                auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
                dialog.BB_OK->click();
                return dialog.result();
            });
            const int before = int(s.script.messages().size());
            w->A_IN_TIME->trigger();
            const QDate today = w->sheet().today();
            const int row = w->sheet().findCard(today);
            return s.script.messages().size() == before && row >= 0 &&
                   !RecordSet::isNullValue(w->sheet().cards().value(row, QStringLiteral("IN_TIME")));
        }

        TestServices s;
        std::unique_ptr<TF_clocklog> w;
    };

    QString newDatabase()
    {
        const QString location =
            m_server->createAttendanceDatabase(QStringLiteral("unanswered%1.fdb").arg(++m_databases));
        FbTestServer::addEmployee(location, 1, QStringLiteral("0001"), QStringLiteral("山田"));
        return location;
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QString output;
        m_server = FbTestServer::startOwn(m_stateDir, &output);
        QVERIFY2(m_server, qPrintable(output));
    }

    void cleanupTestCase()
    {
        if (m_server)
            QVERIFY2(m_server->stop(), qPrintable(m_server->lastOutput()));
    }

    void killedServerWithASilentListenerOnItsPort()
    {
        Window f(newDatabase());
        QVERIFY(f.w->sheet().isOpen());
        QTRY_VERIFY(!f.w->L_TIME->text().isEmpty());
        QVERIFY(f.w->StatusBar1->currentMessage().isEmpty());

        QVERIFY2(m_server->halt(), qPrintable(m_server->lastOutput()));
        QTcpServer silent;
        // The server comes back however this test ends, for the next one.
        const auto restore = qScopeGuard([&] {
            silent.close();
            m_server->resume();
        });
        QVERIFY2(silent.listen(QHostAddress::LocalHost, quint16(m_server->port())),
                 qPrintable(silent.errorString()));

        const qint64 stall = longestStall(std::chrono::seconds(12));
        qInfo("longest stall of the event loop while the server is away: %lld ms", stall);
        QVERIFY2(stall < 2000, qPrintable(QString::number(stall)));
        // The reconnection went to the listener and got nowhere, again and again.
        QVERIFY(silent.hasPendingConnections());
        QCOMPARE(f.w->StatusBar1->currentMessage(),
                 QStringLiteral("サーバに接続できません。時計はこのパソコンの時刻です。"));
        QVERIFY2(showsThisPcsTime(f.w->L_TIME), qPrintable(f.w->L_TIME->text()));

        QElapsedTimer punching;
        punching.start();
        QVERIFY(!f.punchIn());
        qInfo("a punch failed after %lld ms", punching.elapsed());
        QVERIFY2(punching.elapsed() < 2000, qPrintable(QString::number(punching.elapsed())));
        QVERIFY2(f.s.script.lastMessage().startsWith(kUnreachable), qPrintable(f.s.script.lastMessage()));
        QCOMPARE(f.s.script.messages().last().icon, Interaction::Icon::Error);

        // The server is back: the sheet's clock brings the connection back by itself.
        silent.close();
        QVERIFY2(m_server->resume(), qPrintable(m_server->lastOutput()));
        QTRY_VERIFY_WITH_TIMEOUT(f.w->StatusBar1->currentMessage().isEmpty(), 30000);
        f.s.script.clear();
        QVERIFY2(f.punchIn(), qPrintable(f.s.script.messageTexts().join(QLatin1Char('\n'))));
    }

    void frozenServerWithTheAttachmentOpen()
    {
        Window f(newDatabase());
        QVERIFY(f.w->sheet().isOpen());
        QTRY_VERIFY(!f.w->L_TIME->text().isEmpty());
        const qint64 pid = m_server->pid();
        QVERIFY(pid > 0);

        // Frozen, the server keeps its port and its connections: requests are sent and never
        // answered. Whatever happens here, it thaws after a while, so that a request that waits
        // for it ends this test instead of hanging it.
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        std::thread thaw([pid] {
            std::this_thread::sleep_for(std::chrono::seconds(40));
            ::kill(pid_t(pid), SIGCONT);
        });
        const auto cleanup = qScopeGuard([&] {
            ::kill(pid_t(pid), SIGCONT);
            thaw.join();
        });

        // The request in flight is given up after a few seconds, once; after that nothing
        // waits on the frozen server.
        QElapsedTimer noticing;
        noticing.start();
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->StatusBar1->currentMessage().isEmpty(), 20000);
        qInfo("the frozen server was noticed after %lld ms", noticing.elapsed());
        QVERIFY2(noticing.elapsed() < 10000, qPrintable(QString::number(noticing.elapsed())));
        const qint64 stall = longestStall(std::chrono::seconds(10));
        qInfo("longest stall of the event loop while the server is frozen: %lld ms", stall);
        QVERIFY2(stall < 2000, qPrintable(QString::number(stall)));
        QVERIFY2(showsThisPcsTime(f.w->L_TIME), qPrintable(f.w->L_TIME->text()));

        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->StatusBar1->currentMessage().isEmpty(), 30000);
        QVERIFY2(f.punchIn(), qPrintable(f.s.script.messageTexts().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_UnansweredServer)
#include "tst_unansweredserver.moc"
