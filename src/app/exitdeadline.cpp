#include "exitdeadline.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace ExitDeadline {

namespace {
extern "C" void armAtExitHandler()
{
    arm();
}
} // namespace

void arm(unsigned seconds)
{
    // The default action, whoever may have put a handler there.
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
}

void armAtExit()
{
    // Handlers run in the reverse order of registration: this one before the clean-up of the
    // libraries loaded with the program.
    static const bool registered = std::atexit(armAtExitHandler) == 0;
    (void)registered;
}

} // namespace ExitDeadline
