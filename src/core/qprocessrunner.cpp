#include "qprocessrunner.h"

#include <QProcess>

#include <unistd.h>

ProcessRunner::Result QProcessRunner::run(const QString &program, const QStringList &arguments,
                                          const QProcessEnvironment &environment,
                                          const std::function<void()> &poll)
{
    Result result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own leaves the tool without a controlling terminal. gbak asks for the
    // next volume of a broken backup on /dev/tty, not on its input: started from a terminal it
    // would wait there, unseen, while the program waits for it.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    if (!process.waitForStarted(30000)) {
        result.errorString = process.errorString();
        return result;
    }
    result.started = true;
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (poll)
            poll();
    }
    result.exitCode = process.exitCode();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool QProcessRunner::startDetached(const QString &program, const QStringList &arguments,
                                   const QProcessEnvironment &environment, QString *errorString)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const bool started = process.startDetached();
    if (!started && errorString)
        *errorString = process.errorString();
    return started;
}
