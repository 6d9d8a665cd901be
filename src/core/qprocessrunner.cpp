#include "qprocessrunner.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
// How long a tool that was killed may take to be reaped before the run gives up on it.
constexpr int kReapMs = 10000;

void endTool(QProcess &process)
{
    // Killed, not asked: a tool that is past its limit or no longer wanted has nothing left
    // to save, and its half-written output is the caller's to remove.
    process.kill();
    process.waitForFinished(kReapMs);
}

} // namespace

ProcessRunner::Result QProcessRunner::run(const QString &program, const QStringList &arguments,
                                          const QProcessEnvironment &environment,
                                          std::chrono::milliseconds timeLimit, const Poll &poll)
{
    Result result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // A session of its own leaves the tool without a controlling terminal. gbak asks for
        // the next volume of a broken backup on /dev/tty, not on its input: started from a
        // terminal it would wait there, unseen, while the program waits for it.
        ::setsid();
        // A gbak left running after this program died (killed, or ended by a signal while it
        // waited) would go on writing a backup or a database that nobody will check or finish.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between the fork and the line above.
        if (::getppid() != parent)
            ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(30000)) {
        result.errorString = process.errorString();
        return result;
    }
    result.started = true;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(kPollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (poll && !poll()) {
            result.cancelled = true;
            endTool(process);
            break;
        }
        if (std::chrono::milliseconds(clock.elapsed()) >= timeLimit) {
            result.timedOut = true;
            endTool(process);
            break;
        }
    }
    result.exitCode = process.exitCode();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
