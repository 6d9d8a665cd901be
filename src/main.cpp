#include "fbconnection.h"
#include "programentry.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int code = ProgramEntry::run(argc, argv);
    // See FbConnection::attemptsRunning(): a stalled server must not hold the exit.
    if (FbConnection::attemptsRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
