#pragma once

#include "processrunner.h"

// The process runner of the program, over QProcess.
class QProcessRunner final : public ProcessRunner
{
public:
    Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               std::chrono::milliseconds timeLimit, const Poll &poll) override;
};
