/*
 * Asks one time server for the current time over UDP and gives up at a fixed deadline. query()
 * turns the host into an address, binds a socket of the same address family, sends one request and
 * waits for a datagram from that server, which SntpPacket decodes. Both waits run a local event
 * loop through waitUntil() and share a single deadline, so a slow name lookup leaves less time for
 * the answer.
 */
#include "sntpclient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Runs the caller's events until quit or until the deadline, whichever comes first.
// User input waits, so that no other command can start in the middle of a punch.
void waitUntil(QEventLoop &loop, const QDeadlineTimer &deadline)
{
    // The timer is local and dies on return, so it cannot quit the loop during a later wait. With
    // no time remaining it fires at once and the loop ends promptly.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::chrono::milliseconds(deadline.remainingTime()));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Trimming makes a host of blanks empty, which query() refuses before it touches the network.
SntpClient::SntpClient(const QString &host, quint16 port, std::chrono::milliseconds wait)
    : m_host(host.trimmed()), m_port(port), m_wait(wait)
{}

std::optional<QDateTime> SntpClient::fail(const QString &why)
{
    m_error = why;
    return std::nullopt;
}

std::optional<QDateTime> SntpClient::query()
{
    m_error.clear();
    // Started once for the whole query: if the lookup takes 400 of 1500 ms, 1100 ms remain for the
    // answer.
    const QDeadlineTimer deadline(m_wait);
    if (m_host.isEmpty())
        return fail(QStringLiteral("no host"));

    QHostAddress server;
    // A literal IP address parses here and skips the lookup.
    if (!server.setAddress(m_host)) {
        // QHostInfo::fromName() would block for as long as the resolver likes; the lookup
        // runs in the background and is abandoned at the deadline.
        QEventLoop loop;
        // Ties the functor to this scope: it captures locals by reference, and once `context` is
        // destroyed it is no longer called.
        QObject context;
        std::optional<QHostInfo> found;
        const int id = QHostInfo::lookupHost(m_host, &context, [&](const QHostInfo &info) {
            found = info;
            loop.quit();
        });
        // Had the functor run before lookupHost() returned, its quit() would have met a loop not
        // yet running, and waiting now would last until the deadline.
        if (!found)
            waitUntil(loop, deadline);
        if (!found) {
            QHostInfo::abortHostLookup(id);
            return fail(QStringLiteral("name lookup timed out"));
        }
        if (found->error() != QHostInfo::NoError || found->addresses().isEmpty())
            return fail(QStringLiteral("name lookup failed: %1").arg(found->errorString()));
        const QList<QHostAddress> addresses = found->addresses();
        server = addresses.first();
        // The first IPv4 address wins over the resolver's order; without one, the first address
        // stays.
        for (const QHostAddress &address : addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                server = address;
                break;
            }
        }
    }

    QUdpSocket socket;
    const QHostAddress any =
        server.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4;
    // Port 0 lets the system pick a free local port.
    if (!socket.bind(any, 0))
        return fail(socket.errorString());
    const QByteArray request =
        SntpPacket::request(SntpPacket::toNtpTimestamp(QDateTime::currentDateTimeUtc()));
    if (socket.writeDatagram(request, server, m_port) != request.size())
        return fail(socket.errorString());

    QEventLoop loop;
    QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    while (!deadline.hasExpired()) {
        // Drains what has arrived before waiting again, so a stray datagram does not leave the
        // real answer behind it unread.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            // Datagrams from anyone else are no answer to this request.
            if (!datagram.senderAddress().isEqual(server, QHostAddress::TolerantConversion) ||
                datagram.senderPort() != m_port)
                continue;
            // The first datagram from the server decides: if it does not parse, the query fails at
            // once rather than waiting for another.
            if (const std::optional<QDateTime> time = SntpPacket::parseReply(datagram.data()))
                return time;
            return fail(QStringLiteral("answer is not a valid time"));
        }
        waitUntil(loop, deadline);
    }
    return fail(QStringLiteral("no answer"));
}
