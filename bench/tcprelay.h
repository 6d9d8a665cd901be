#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 that stands for a slow line between a client PC and the database
// server: every byte is held back for a fixed time in each direction, and every turn of the
// conversation (the client speaking again after the server answered) counts as one round
// trip. Bounded in connections and in bytes held, so a runaway client cannot exhaust memory.
class TcpRelay final
{
public:
    // Forwards to 127.0.0.1:targetPort, holding each direction back by oneWay.
    TcpRelay(int targetPort, std::chrono::microseconds oneWay);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // The port the relay listens on.
    int port() const { return m_port; }

    // Round trips since the last reset, over every connection.
    qint64 roundTrips() const { return m_roundTrips.load(); }
    void resetRoundTrips() { m_roundTrips.store(0); }

    static constexpr int MaxConnections = 16;

private:
    class Link;

    void acceptLoop();

    int m_targetPort;
    std::chrono::microseconds m_oneWay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_roundTrips{0};
    std::thread m_acceptor;
    std::mutex m_linksMutex;
    std::vector<std::unique_ptr<Link>> m_links;
};
