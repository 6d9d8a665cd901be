// A stand-in for gbak or isql whose timing the test decides, whatever the machine's speed.
// It is started through a link named after the tool in a folder that also holds its
// instructions (see ToolStandIn):
//   part         written into the file its last argument names, before it holds
//   hold         a FIFO: it waits until the test writes a byte into it
//   exec         a program it then becomes, with its own arguments (the real tool)
//   exit-code    its exit code when it does not become another program (0 when missing)
//   ignore-term  SIGTERM is noted, nothing else
// It tells the test what happened in the same folder: "started" holds its process id once
// the part is written and it waits, "signals" one line per signal of the ending kind it got.
// Only system calls: the stand-in must behave the same under every sanitizer and load.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;
char g_signalsPath[4096];
bool g_ignoreTerm = false;

std::string pathOf(const char *name)
{
    return g_folder + "/" + name;
}

bool exists(const std::string &path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

std::string readText(const std::string &path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

bool writeText(const std::string &path, const std::string &text, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && ok;
}

extern "C" void onEndingSignal(int number)
{
    // Async-signal-safe only: open, write, close, signal, raise.
    const int fd = ::open(g_signalsPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[8];
        int length = 0;
        char digits[4];
        int count = 0;
        for (int value = number; value > 0 && count < 4; value /= 10)
            digits[count++] = char('0' + value % 10);
        while (count > 0)
            line[length++] = digits[--count];
        line[length++] = '\n';
        [[maybe_unused]] const ssize_t written = ::write(fd, line, size_t(length));
        ::close(fd);
    }
    if (number == SIGTERM && g_ignoreTerm)
        return;
    ::signal(number, SIG_DFL);
    ::raise(number);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos) {
        std::fprintf(stderr, "tool stand-in: started without a path\n");
        return 2;
    }
    g_folder = self.substr(0, slash);
    std::snprintf(g_signalsPath, sizeof g_signalsPath, "%s", pathOf("signals").c_str());
    g_ignoreTerm = exists(pathOf("ignore-term"));

    struct sigaction action
    {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);

    if (exists(pathOf("part")) && argc > 1 && !writeText(argv[argc - 1], readText(pathOf("part")), O_TRUNC)) {
        std::fprintf(stderr, "tool stand-in: cannot write %s: %s\n", argv[argc - 1], std::strerror(errno));
        return 2;
    }

    const std::string hold = pathOf("hold");
    if (exists(hold)) {
        // Written then renamed, so that the test never reads half a number.
        const std::string started = pathOf("started");
        if (!writeText(started + ".tmp", std::to_string(::getpid()) + "\n", O_TRUNC) ||
            ::rename((started + ".tmp").c_str(), started.c_str()) != 0)
            return 2;
        // Opening a FIFO for reading waits until the test opens it for writing.
        const int fd = ::open(hold.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 2;
        char byte = 0;
        while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(fd);
    }

    const std::string next = readText(pathOf("exec"));
    if (!next.empty()) {
        const std::string program = next.substr(0, next.find('\n'));
        std::vector<char *> arguments{const_cast<char *>(program.c_str())};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(program.c_str(), arguments.data());
        std::fprintf(stderr, "tool stand-in: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        return 2;
    }
    return std::atoi(readText(pathOf("exit-code")).c_str());
}
