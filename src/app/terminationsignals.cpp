#include "terminationsignals.h"

#include <QSocketNotifier>

#include <ibase.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// Both ends of the socket pair; the handler can reach nothing but globals.
int g_sockets[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> g_previous{};
bool g_instance = false;

extern "C" void onTerminationSignal(int number)
{
    // write() may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full socket already holds a request; one more would change nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[1], &byte, 1);
    errno = savedErrno;
}

// Called by Firebird before it shuts down its attachments. A signal is the program's to
// answer: the main window closes them on its way out.
int refuseSignalShutdown(const int reason, const int mask, void *)
{
    // Zero lets the shutdown go on; anything else at the confirmation stage cancels it.
    if ((mask & fb_shut_confirmation) != 0 && reason == fb_shutrsn_signal)
        return 1;
    return 0;
}

bool registerShutdownVeto()
{
    // Firebird keeps every registered callback until the process ends: once is enough.
    static const bool registered = [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
        return status[1] == 0;
    }();
    return registered;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(!g_instance);
    g_instance = true;
}

TerminationSignals::~TerminationSignals()
{
    if (m_installed) {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    delete m_notifier;
    for (int &socket : g_sockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
    g_instance = false;
}

bool TerminationSignals::install()
{
    if (g_sockets[0] < 0) {
        // Non-blocking, so that a handler never waits on a socket nobody reads.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_sockets) != 0)
            return false;
        m_notifier = new QSocketNotifier(g_sockets[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    }
    registerShutdownVeto();

    struct sigaction action
    {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaddset(&action.sa_mask, number);
    // Interrupted system calls of the main thread carry on; the request waits in the socket.
    action.sa_flags = SA_RESTART;
    // Only the first call keeps what was there before: a later one would keep a handler of
    // Firebird's, and the destructor would give the signals back to it.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], &action, m_installed ? nullptr : &g_previous[i]) != 0)
            return false;
    }
    m_installed = true;
    return true;
}

void TerminationSignals::readPending()
{
    unsigned char byte = 0;
    while (::read(g_sockets[0], &byte, 1) == 1)
        emit received(byte);
}
