#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Firebird {
class IAttachment;
} // namespace Firebird

// Ends an exchange with a database server that stopped answering.
//
// A server that hangs, or a network that drops its packets without closing the connection,
// leaves a request on an existing attachment waiting for as long as TCP keeps the connection
// (a quarter of an hour and more), and every request runs on the window's thread. While a
// request is armed, a thread of its own watches it; when no answer came for the limit, it
// aborts the attachment, which closes its socket: the waiting call returns with a network
// error at once and the connection counts as lost. Internal to the data layer.
class FbWatchdog final
{
public:
    explicit FbWatchdog(std::chrono::milliseconds limit);
    ~FbWatchdog();
    Q_DISABLE_COPY_MOVE(FbWatchdog)

    // Nested: only the outermost arm and disarm count. The attachment must stay valid until
    // the matching disarm().
    void arm(Firebird::IAttachment *attachment);
    // An answer arrived (a row fetched): the limit counts from now.
    void progress();
    void disarm();

    std::chrono::milliseconds limit() const { return m_limit; }

private:
    using Clock = std::chrono::steady_clock;

    void watch();

    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Firebird::IAttachment *m_attachment = nullptr;
    Clock::time_point m_lastAnswer;
    int m_depth = 0;
    bool m_aborted = false;
    bool m_stop = false;
    std::thread m_thread;
};
