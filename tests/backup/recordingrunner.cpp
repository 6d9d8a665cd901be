/*
 * Passes each start on to the real runner and takes notes around it. The call is recorded before
 * anything starts, so it is there for a canned result too; while the tool runs, each poll looks at
 * the child processes before it calls onPoll and then the caller's own poll.
 */
#include "recordingrunner.h"

#include "testenvironment.h"

#include <QFile>

#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ProcessRunner::Result RecordingRunner::run(const QString &program, const QStringList &arguments,
                                           const QProcessEnvironment &environment,
                                           std::chrono::milliseconds timeLimit, const Poll &poll)
{
    Call call{program, arguments, environment, timeLimit, {}};
    const qsizetype script = arguments.indexOf(QStringLiteral("-i"));
    // Read now, since the caller may delete its script once the tool has ended.
    if (script >= 0 && script + 1 < arguments.size())
        call.script = readAll(arguments.at(script + 1));
    calls << call;
    if (canned)
        return *canned;
    return m_real.run(program, arguments, environment, timeLimitOverride.value_or(timeLimit), [this, poll] {
        ++polls;
        lookAtChildren();
        if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
            passwordInOwnEnvironment = true;
        if (onPoll)
            onPoll();
        return !poll || poll();
    });
}

qint64 RecordingRunner::runningPid() const
{
    return children.isEmpty() ? 0 : children.last().pid;
}

// Adds an entry per child at each poll, so one process can appear many times. An empty command
// line means it has already ended.
void RecordingRunner::lookAtChildren()
{
    for (const qint64 pid : TestEnvironment::childProcesses(::getpid())) {
        const QByteArray commandLine = readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.isEmpty())
            continue;
        children << Seen{pid, QString::fromLocal8Bit(commandLine.left(commandLine.indexOf('\0'))),
                         commandLine, readAll(QStringLiteral("/proc/%1/environ").arg(pid))};
    }
}
