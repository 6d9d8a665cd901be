/*
 * Runs one thread that accepts clients and one more for each client it relays, which copies bytes
 * between that client and a connection of its own to the target port. The threads and the caller
 * share atomics: arm() and setServerAway() leave a value that the loops read later, and the
 * counters add up over the links. Each wait in poll() ends after 100 ms at the latest, so that a
 * quiet loop still sees m_stopping and the destructor can join it.
 */
#include "commitcutrelay.h"

#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// send() may take just part of the data, so the rest is sent from where it stopped. MSG_NOSIGNAL
// turns a closed peer into a false result; without it SIGPIPE would end the whole test process.
bool sendAll(int socket, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

CommitCutRelay::CommitCutRelay(int targetPort) : m_targetPort(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() below reads back which one, for
    // port().
    address.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

CommitCutRelay::~CommitCutRelay()
{
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    // The acceptor is joined before the mutex is taken: it locks the same mutex to add a link, so
    // the other order could deadlock. Once it has ended, m_links no longer grows.
    m_acceptor.join();
    std::lock_guard lock(m_mutex);
    for (std::thread &link : m_links)
        link.join();
}

void CommitCutRelay::arm(Cut cut)
{
    m_armed = int(cut);
}

void CommitCutRelay::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // The connection is accepted first and then closed, so the client sees it open and end at
        // once instead of being refused.
        if (m_away) {
            ::close(client);
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_links.emplace_back([this, client] { serve(client); });
    }
}

void CommitCutRelay::serve(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(m_targetPort));
    if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(server);
        return;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Set once the commit went to the server: its answer is the one to lose.
    bool dropAnswer = false;
    // Whose turn it was last: a client that speaks after an answer starts a round trip.
    bool answered = true;
    char buffer[65536];
    while (!m_stopping) {
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(both, 2, 100) <= 0)
            continue;
        if (both[0].revents) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            // Counts on the first bytes after an answer: three requests in a row, an answer and
            // one more request make 2 round trips.
            if (std::exchange(answered, false))
                ++m_roundTrips;
            const int armed = m_armed.load();
            // The match is on a single read of exactly eight bytes; a read of 12 is forwarded and
            // leaves the relay armed.
            if (armed >= 0 && got == 8) {
                m_armed = -1;
                ++m_cuts;
                if (Cut(armed) == Cut::BeforeCommit)
                    break;
                if (!sendAll(server, buffer, got))
                    break;
                dropAnswer = true;
                continue;
            }
            if (!sendAll(server, buffer, got))
                break;
        }
        if (both[1].revents) {
            const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
            // After a forwarded commit the first bytes from the server end the link unsent, so the
            // client loses the connection while the server has already answered.
            if (got <= 0 || dropAnswer)
                break;
            answered = true;
            if (!sendAll(client, buffer, got))
                break;
        }
    }
    ::close(client);
    ::close(server);
}
