#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of the tests' Firebird server that can break a connection
// at the commit, as a network that fails at the worst moment does. Armed, it watches what the
// client sends for the commit request (the only eight-byte request a write sends on its own:
// operation and transaction handle; the wire encryption keeps lengths) and then either passes
// it on and drops the server's answer, or drops the request itself; either way both sockets
// are closed. Unarmed it forwards everything, so a client can connect again through it,
// unless the server is made to look away.
class CommitCutRelay final
{
public:
    enum class Cut { AfterCommit, BeforeCommit };

    explicit CommitCutRelay(int targetPort);
    ~CommitCutRelay();
    CommitCutRelay(const CommitCutRelay &) = delete;
    CommitCutRelay &operator=(const CommitCutRelay &) = delete;

    int port() const { return m_port; }
    // Cuts the next commit of any connection in the given way.
    void arm(Cut cut);
    // While away, every new connection is closed at once, as a server that is gone; the
    // connections already relayed are not touched.
    void setServerAway(bool away) { m_away = away; }
    // Whether an armed cut has happened.
    bool hasCut() const { return m_cuts.load() > 0; }
    // Round trips since the last reset, over every connection: each time a client speaks
    // again after the server answered it.
    int roundTrips() const { return m_roundTrips.load(); }
    void resetRoundTrips() { m_roundTrips = 0; }

private:
    void acceptLoop();
    void serve(int client);

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_away{false};
    std::atomic<int> m_armed{-1};
    std::atomic<int> m_cuts{0};
    std::atomic<int> m_roundTrips{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_links;
};
