/*
 * Forwards TCP connections on the loopback address with a fixed delay and counts the turns of the
 * conversation. The accepting thread pairs each client with a new server connection in a Link,
 * whose two pipes each run a reader and a writer around a queue. The reader stamps each chunk with
 * the time it is due, and the writer sleeps until then before sending. Both readers of a Link
 * share the record of who spoke last. Shutdown goes from the listener to the accepting thread and
 * then to the links, so that no link is added while they are being destroyed.
 */
#include "tcprelay.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes one direction may hold back before it stops reading: far more than any answer of the
// bench's work needs at once, far less than the machine has.
constexpr std::size_t kMaxHeldBytes = 16u * 1024u * 1024u;

// Port 0 leaves the choice of a free port to the system when binding.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    return address;
}

void noDelay(int fd)
{
    // The relay adds its own delay; Nagle's would come on top of it and blur the figures.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// send() may accept only part of the data: if it takes 4 of 10 bytes, the loop goes on with the
// remaining 6. MSG_NOSIGNAL makes a closed connection come back as an error here instead of a
// SIGPIPE that would end the process.
bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

} // namespace

// One client connection and its connection to the server: two directions, each read by one
// thread and written, after the delay, by another.
class TcpRelay::Link final
{
public:
    enum class Direction { None, ToServer, ToClient };

    // Takes over both descriptors. The threads start in the body, once both pipes exist, because a
    // thread of one pipe may call stop(), which touches the other as well.
    Link(int client, int server, TcpRelay &relay)
        : m_relay(relay), m_toServer(*this, client, server, Direction::ToServer),
          m_toClient(*this, server, client, Direction::ToClient)
    {
        m_toServer.start();
        m_toClient.start();
    }

    // The order matters: stop() releases threads blocked on a socket or the queue, the joins wait
    // for them, and only then are the descriptors closed, so no thread can use a number that has
    // been given out again. Each pipe's source is the other's destination, so closing the two
    // sources closes each socket once.
    ~Link()
    {
        stop();
        m_toServer.join();
        m_toClient.join();
        ::close(m_toServer.from);
        ::close(m_toClient.from);
    }

    void stop()
    {
        ::shutdown(m_toServer.from, SHUT_RDWR);
        ::shutdown(m_toClient.from, SHUT_RDWR);
        m_toServer.wake();
        m_toClient.wake();
    }

    // True once all four threads have left their loops, so destroying the link then has no traffic
    // to wait for.
    bool finished() const { return m_toServer.done() && m_toClient.done(); }

private:
    struct Chunk
    {
        Clock::time_point due;
        QByteArray bytes;
    };

    class Pipe final
    {
    public:
        Pipe(Link &link, int fromFd, int toFd, Direction direction)
            : from(fromFd), to(toFd), m_link(link), m_direction(direction)
        {}

        void start()
        {
            m_reader = std::thread([this] { readLoop(); });
            m_writer = std::thread([this] { writeLoop(); });
        }

        void join()
        {
            if (m_reader.joinable())
                m_reader.join();
            if (m_writer.joinable())
                m_writer.join();
        }

        // The flag is set under the mutex so that a thread between testing its condition and going
        // to sleep cannot miss the notification.
        void wake()
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_changed.notify_all();
        }

        bool done() const { return m_readerDone.load() && m_writerDone.load(); }

        const int from;
        const int to;

    private:
        void readLoop()
        {
            QByteArray buffer(64 * 1024, Qt::Uninitialized);
            for (;;) {
                const ssize_t got = ::recv(from, buffer.data(), std::size_t(buffer.size()), 0);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                m_link.heard(m_direction);
                std::unique_lock lock(m_mutex);
                // The limit is tested before the chunk is added, so the held bytes can pass 16 MiB
                // by up to one read of 64 KiB. While this waits nothing is received, and TCP slows
                // the sender down.
                m_changed.wait(lock, [this] { return m_closed || m_held < kMaxHeldBytes; });
                if (m_closed)
                    break;
                m_queue.push_back({Clock::now() + m_link.m_relay.m_oneWay, buffer.left(got)});
                m_held += std::size_t(got);
                m_changed.notify_all();
            }
            {
                // End of input closes only this pipe's queue; the opposite direction keeps
                // running.
                std::lock_guard lock(m_mutex);
                m_closed = true;
                m_changed.notify_all();
            }
            m_readerDone = true;
        }

        void writeLoop()
        {
            for (;;) {
                Chunk chunk;
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_closed || !m_queue.empty(); });
                    // Waking with an empty queue means the pipe is closed. A closed pipe that
                    // still holds chunks goes on until they are sent.
                    if (m_queue.empty())
                        break;
                    // The due time is copied because the lock is released during the sleep, which
                    // lets the reader queue further chunks meanwhile.
                    const Clock::time_point due = m_queue.front().due;
                    // A newer chunk never overtakes an older one: all are held equally long.
                    lock.unlock();
                    std::this_thread::sleep_until(due);
                    lock.lock();
                    if (m_queue.empty())
                        break;
                    chunk = std::move(m_queue.front());
                    m_queue.pop_front();
                    m_held -= std::size_t(chunk.bytes.size());
                    m_changed.notify_all();
                }
                // Sending happens outside the lock, so a slow receiver does not hold up the
                // reader. A failed send ends both directions, since the conversation cannot go on
                // with one side gone.
                if (!sendAll(to, chunk.bytes.constData(), std::size_t(chunk.bytes.size()))) {
                    m_link.stop();
                    break;
                }
            }
            // The other side learns of the end only after everything before it arrived.
            ::shutdown(to, SHUT_WR);
            m_writerDone = true;
        }

        Link &m_link;
        Direction m_direction;
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<Chunk> m_queue;
        std::size_t m_held = 0;
        bool m_closed = false;
        std::atomic<bool> m_readerDone{false};
        std::atomic<bool> m_writerDone{false};
        std::thread m_reader;
        std::thread m_writer;
    };

    // A client that speaks again after the server answered has waited for that answer: one
    // round trip. Several packets sent before any answer (the protocol's deferred requests)
    // cost one wait, and count once.
    void heard(Direction direction)
    {
        // Both readers come here, hence a mutex of its own. The sequence client, client, server,
        // client counts 2: the first packet counts because nobody has spoken yet, the second does
        // not, and the last follows an answer.
        std::lock_guard lock(m_turnMutex);
        if (direction == Direction::ToServer && m_last != Direction::ToServer)
            ++m_relay.m_roundTrips;
        m_last = direction;
    }

    TcpRelay &m_relay;
    std::mutex m_turnMutex;
    Direction m_last = Direction::None;
    Pipe m_toServer;
    Pipe m_toClient;
};

TcpRelay::TcpRelay(int targetPort, std::chrono::microseconds oneWay)
    : m_targetPort(targetPort), m_oneWay(oneWay)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("relay: no socket");
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Binding to port 0 lets the system pick a free one; getsockname() then writes it back into
    // the same structure, where m_port is read from.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, MaxConnections) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(m_listener);
        // The listener is closed by hand before this because the destructor does not run when the
        // constructor throws.
        throw std::runtime_error("relay: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    // Set before the listener is shut down, which wakes the blocked accept4(). The join comes
    // before the links are cleared, so the accepting thread cannot add another one afterwards.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listener);
    std::lock_guard lock(m_linksMutex);
    m_links.clear();
}

void TcpRelay::acceptLoop()
{
    while (!m_stopping) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // These two errors concern a single call or connection; others, including the one
            // caused by shutting the listener down, end the loop.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        std::lock_guard lock(m_linksMutex);
        // Connections the client and server have both closed are let go before counting.
        std::erase_if(m_links, [](const std::unique_ptr<Link> &link) { return link->finished(); });
        // A client over the limit is closed at once rather than kept waiting.
        if (int(m_links.size()) >= MaxConnections) {
            ::close(client);
            continue;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(m_targetPort);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
            if (server >= 0)
                ::close(server);
            ::close(client);
            continue;
        }
        noDelay(client);
        noDelay(server);
        // From here the Link owns both descriptors and closes them; the failure paths above close
        // them themselves.
        m_links.push_back(std::make_unique<Link>(client, server, *this));
    }
}
