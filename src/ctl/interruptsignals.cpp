#include "interruptsignals.h"

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_deferring = 0;
volatile sig_atomic_t g_received = 0;

void endBy(int number)
{
    ::signal(number, SIG_DFL);
    ::raise(number);
}

extern "C" void onInterrupt(int number)
{
    if (g_deferring == 0 || g_received != 0) {
        // Inside the handler the signal is blocked: it is delivered, with its default action,
        // as soon as the handler returns.
        endBy(number);
        return;
    }
    g_received = number;
}

} // namespace

namespace InterruptSignals {

void install()
{
    struct sigaction action
    {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

int received()
{
    return g_received;
}

void forget()
{
    g_received = 0;
}

Deferral::Deferral()
{
    install();
    g_received = 0;
    g_deferring = 1;
}

Deferral::~Deferral()
{
    g_deferring = 0;
    if (const int number = g_received; number != 0)
        endBy(number);
}

} // namespace InterruptSignals
