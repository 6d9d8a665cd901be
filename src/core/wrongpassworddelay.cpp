/*
 * Holds the pause in a process-wide atomic that wait() sleeps for.
 */
#include "wrongpassworddelay.h"

#include <atomic>
#include <thread>

namespace WrongPasswordDelay {

namespace {
std::atomic<long long> g_milliseconds{Default.count()};
} // namespace

std::chrono::milliseconds duration()
{
    return std::chrono::milliseconds(g_milliseconds.load());
}

void setDuration(std::chrono::milliseconds duration)
{
    // A negative length becomes 0, so wait() returns at once.
    g_milliseconds.store(duration.count() < 0 ? 0 : duration.count());
}

void wait()
{
    // Read once, so test and sleep agree.
    const std::chrono::milliseconds pause = duration();
    if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
}

} // namespace WrongPasswordDelay
