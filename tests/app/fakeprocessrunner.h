#pragma once

#include "processrunner.h"

#include <QList>
#include <QString>
#include <QStringList>

// A process runner that starts nothing: tools "cannot be started", detached programs are
// recorded and reported as started.
class FakeProcessRunner final : public ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
    };

    Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &,
               const std::function<void()> &) override
    {
        runs << Call{program, arguments};
        Result result;
        result.errorString = QStringLiteral("not started by this test");
        return result;
    }

    bool startDetached(const QString &program, const QStringList &arguments, const QProcessEnvironment &,
                       QString * = nullptr) override
    {
        detached << Call{program, arguments};
        return true;
    }

    QList<Call> runs;
    QList<Call> detached;
};
