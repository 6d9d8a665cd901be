#pragma once

#include "qprocessrunner.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A process runner that records what it is asked to start and, while a tool runs, what the
// system shows of the tool's process: its command line and whether the password is in its
// environment or in the test's own. It starts the real tools through the program's runner,
// unless a canned result is set.
class RecordingRunner final : public ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
        std::chrono::milliseconds timeLimit{0};
        // The script named after "-i" as it was when the tool started.
        QByteArray script;
    };
    struct Seen
    {
        qint64 pid = 0;
        QString program;        // the child's argv[0]
        QByteArray commandLine; // argv joined by NUL bytes
        QByteArray environment; // the child's environment, NUL separated
    };

    Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               std::chrono::milliseconds timeLimit, const Poll &poll) override;

    // The process of the tool that runs now (the last one seen), 0 when none was seen.
    qint64 runningPid() const;

    QList<Call> calls;
    // Child processes of the test seen while a tool ran.
    QList<Seen> children;
    // Whether ISC_PASSWORD was ever in the test's own environment while a tool ran.
    bool passwordInOwnEnvironment = false;
    int polls = 0;
    // Called at each poll, for checks of the caller's state while the tool runs (and for
    // faults: it may kill the tool).
    std::function<void()> onPoll;
    // When set, nothing is started and this is the result.
    std::optional<Result> canned;
    // Replaces the time limit the caller gave (a test cannot wait for the real one).
    std::optional<std::chrono::milliseconds> timeLimitOverride;

private:
    void lookAtChildren();

    QProcessRunner m_real;
};
