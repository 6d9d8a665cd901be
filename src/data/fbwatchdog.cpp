#include "fbwatchdog.h"

#include "fbapi.h"

FbWatchdog::FbWatchdog(std::chrono::milliseconds limit) : m_limit(limit)
{
    m_thread = std::thread([this] { watch(); });
}

FbWatchdog::~FbWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void FbWatchdog::arm(Firebird::IAttachment *attachment)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_depth++ > 0)
            return;
        // Held until disarm(): the owner may let the attachment go first (a lost connection
        // is dropped while its request unwinds).
        attachment->addRef();
        m_attachment = attachment;
        m_aborted = false;
        m_lastAnswer = Clock::now();
    }
    m_changed.notify_all();
}

void FbWatchdog::progress()
{
    const std::lock_guard lock(m_mutex);
    m_lastAnswer = Clock::now();
}

void FbWatchdog::disarm()
{
    Firebird::IAttachment *held = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (m_depth == 0 || --m_depth > 0)
            return;
        held = m_attachment;
        m_attachment = nullptr;
    }
    held->release();
}

void FbWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_attachment == nullptr || m_aborted) {
            m_changed.wait(lock);
            continue;
        }
        const Clock::time_point deadline = m_lastAnswer + m_limit;
        if (Clock::now() < deadline) {
            m_changed.wait_until(lock, deadline);
            continue;
        }
        // Aborting answers at once, without a word to the server: it closes the socket the
        // waiting call reads from.
        try {
            FbApi::Status status;
            m_attachment->cancelOperation(status.get(), fb_cancel_abort);
        } catch (...) {
            // Nothing left to abort: the call has ended by itself meanwhile.
        }
        m_aborted = true;
    }
}
