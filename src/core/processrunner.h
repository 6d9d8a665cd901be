#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Starts Firebird's tools (gbak, isql). Programs are started with argument lists, never
// through a shell, and with an environment of their own, so that a password given to a tool
// never appears on a command line or stays in the program's own environment.
class ProcessRunner
{
public:
    struct Result
    {
        bool started = false;
        int exitCode = -1;
        bool crashed = false;
        // The tool was ended because it ran past its time limit.
        bool timedOut = false;
        // The tool was ended because the caller's poll asked for it.
        bool cancelled = false;
        QByteArray standardOutput;
        QByteArray standardError;
        QString errorString; // why the program could not be started
    };

    // Called about every 100 ms while the tool runs, so that the caller can keep its windows
    // painted; false ends the tool at once.
    using Poll = std::function<bool()>;

    virtual ~ProcessRunner() = default;

    // Runs the program to its end, or ends it when it is still running after timeLimit or
    // when poll() returns false. The tool never outlives this process: it is ended with the
    // process even when the process itself is killed.
    virtual Result run(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment, std::chrono::milliseconds timeLimit,
                       const Poll &poll) = 0;
};
