#include "datamodules.h"
#include "fberror.h"
#include "fbtestserver.h"
#include "testdatabase.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A relay of the test's own on 127.0.0.1 in front of the test server. It passes what the
// client sends; of the server's bytes it passes the first answer only when told to stall,
// and then holds the rest for as long as it lives: a server that stops in the middle of the
// connection set-up (the first packet answered, the attach never).
class Relay final
{
public:
    Relay(int upstreamPort, bool stall) : m_upstreamPort(upstreamPort), m_stall(stall)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Pair &pair : m_pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
        ::close(m_listen);
    }
    Q_DISABLE_COPY_MOVE(Relay)

    int port() const { return m_port; }
    // Server answers passed on, and answers held back since the stall began.
    int answersPassed() const { return m_passed; }
    bool held() const { return m_held; }

private:
    struct Pair
    {
        int client;
        int server;
        bool answered = false;
    };

    static int connectUpstream(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool forward(int from, int to)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        return ::write(to, buffer, size_t(got)) == got;
    }

    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair &pair : m_pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                // Once stalled, the server's bytes stay unread: nothing reaches the client.
                fds.push_back({pair.server, short(m_stall && pair.answered ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectUpstream(m_upstreamPort) : -1;
                if (server >= 0)
                    m_pairs.push_back({client, server});
                else if (client >= 0)
                    ::close(client);
            }
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                Pair &pair = m_pairs[i];
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP))
                    forward(pair.client, pair.server);
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP)) {
                    if (forward(pair.server, pair.client)) {
                        pair.answered = true;
                        ++m_passed;
                    }
                }
                if (m_stall && pair.answered)
                    m_held = true;
            }
        }
    }

    int m_upstreamPort;
    bool m_stall;
    int m_listen = -1;
    int m_port = 0;
    std::vector<Pair> m_pairs;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passed{0};
    std::atomic<bool> m_held{false};
    std::thread m_thread;
};

QString relayedLocation(const FbTestServer &server, int relayPort, const QString &fileName)
{
    QString location = server.location(fileName);
    location.replace(QStringLiteral("/%1:").arg(server.port()), QStringLiteral("/%1:").arg(relayPort));
    return location;
}

} // namespace

// A server that stalls after the first answer of the connection set-up: the connection ends
// with the connection error instead of waiting as long as the stall, and the window's events
// go on meanwhile. The relay never lets go during the test, so only a bound ends the wait.
class tst_StalledConnect : public QObject
{
    Q_OBJECT

private:
    FbTestServer m_server = FbTestServer::fixture();
    QString m_database;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
        m_server.createAttendanceDatabase(QStringLiteral("stalled.fdb"));
        m_database = QStringLiteral("stalled.fdb");
    }

    void aRelayThatPassesEverythingConnects()
    {
        Relay relay(m_server.port(), false);
        QVERIFY(relay.port() != 0);
        FbConnection connection(QStringLiteral("SQLC_DB"));
        connection.setAccount(FbTestServer::account());
        connection.setDatabase(relayedLocation(m_server, relay.port(), m_database));
        connection.connect();
        QVERIFY(connection.isConnected());
        QCOMPARE(connection.query(QStringLiteral("SELECT COUNT(*) AS N FROM T_SYAIN"))
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 0);
        connection.disconnect();
    }

    void aStallAfterTheFirstAnswerEndsTheConnect()
    {
        Relay relay(m_server.port(), true);
        QVERIFY(relay.port() != 0);
        DataModules modules(FbTestServer::account());
        FbConnection &connection = modules.DM_db_m.SQLC_DB;
        connection.setDatabase(relayedLocation(m_server, relay.port(), m_database));
        // The window's timers run while the connection waits.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(100);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        bool failed = false;
        try {
            connection.connect();
        } catch (const FbError &error) {
            failed = true;
            QVERIFY2(error.message().startsWith(FbConnection::unreachableText()),
                     qPrintable(error.message()));
        }
        QVERIFY(failed);
        QVERIFY(!connection.isConnected());
        // The set-up really stalled in the middle: an answer went through, the rest was held.
        QVERIFY(relay.answersPassed() >= 1);
        QVERIFY(relay.held());
        QVERIFY2(ticks > 0, "the event loop did not turn while connecting");
    }

    void clocklogctlEndsOnAStalledServer()
    {
        Relay relay(m_server.port(), true);
        QProcess ctl;
        ctl.setProgram(QStringLiteral(CLOCKLOG_CTL));
        ctl.setArguments({QStringLiteral("employees"), QStringLiteral("--db"),
                          relayedLocation(m_server, relay.port(), m_database)});
        ctl.start();
        QVERIFY(ctl.waitForStarted());
        // Far beyond the bound; the relay holds for longer than this wait.
        const bool ended = ctl.waitForFinished(90000);
        if (!ended) {
            ctl.kill();
            ctl.waitForFinished();
        }
        const QString said = QString::fromUtf8(ctl.readAllStandardError());
        QVERIFY2(ended, qPrintable(QStringLiteral("clocklogctl waited as long as the stall: ") + said));
        QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
        QVERIFY(ctl.exitCode() != 0);
        QVERIFY2(said.contains(FbConnection::unreachableText()), qPrintable(said));
        QVERIFY(relay.held());
    }
};

QTEST_MAIN(tst_StalledConnect)
#include "tst_stalledconnect.moc"
