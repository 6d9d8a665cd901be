#include "qprocessrunner.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
// How long a tool that was asked to end may take before it is killed. gbak and isql end
// within milliseconds of SIGTERM.
constexpr int kTermGraceMs = 3000;
// How long a tool that was killed may take to be reaped before the run gives up on it.
constexpr int kReapMs = 10000;

void endTool(QProcess &process)
{
    // Asked first, killed only when it does not listen. The engine inside gbak holds mutexes
    // in the lock files Firebird shares between processes (the database's lock table, the
    // user mapping); they are not robust, so a gbak killed while it holds one leaves it held
    // for ever and every later attachment of any process waits on it. On SIGTERM gbak gives
    // them up and ends; its half-written output is the caller's to remove.
    process.terminate();
    if (process.waitForFinished(kTermGraceMs))
        return;
    process.kill();
    process.waitForFinished(kReapMs);
}

// Whether the tool has ended by now, reaping it when it has.
bool hasEnded(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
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
        // SIGTERM, not SIGKILL, for the sake of the shared locks (see endTool).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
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
        const bool wanted = !poll || poll();
        const bool late = std::chrono::milliseconds(clock.elapsed()) >= timeLimit;
        if (wanted && !late)
            continue;
        // The poll may have taken a while (it paints windows): a tool that ended meanwhile
        // ended by itself, and its own result stands.
        if (hasEnded(process))
            break;
        result.cancelled = !wanted;
        result.timedOut = wanted;
        endTool(process);
        break;
    }
    result.exitCode = process.exitCode();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
