#pragma once

#include "processrunner.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A process runner that starts nothing. By default tools "cannot be started"; with
// `succeed` a tool "runs" for a few polls, writes one block that opens as gbak's backups do
// into its last argument (where gbak writes its backup) and ends with exit status 0.
class FakeProcessRunner final : public ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
    };

    Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &,
               std::chrono::milliseconds, const Poll &poll) override
    {
        runs << Call{program, arguments};
        Result result;
        if (!succeed) {
            result.errorString = QStringLiteral("not started by this test");
            return result;
        }
        result.started = true;
        for (int i = 0; i < polls; ++i) {
            if (whileRunning)
                whileRunning();
            if (poll && !poll()) {
                result.cancelled = true;
                return result;
            }
        }
        QFile output(arguments.constLast());
        if (output.open(QIODevice::WriteOnly)) {
            QByteArray block(512, '\0');
            block.replace(0, 7, QByteArray("\x00\x02\x04\x0a\x00\x00\x00", 7));
            output.write(block);
        }
        result.exitCode = 0;
        return result;
    }

    bool succeed = false;
    int polls = 3;
    // Called at each poll while a tool "runs".
    std::function<void()> whileRunning;
    QList<Call> runs;
};
