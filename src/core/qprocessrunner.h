#pragma once

#include "processrunner.h"

// The process runner of the program, over QProcess.
class QProcessRunner final : public ProcessRunner
{
public:
    Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               const std::function<void()> &poll) override;
    bool startDetached(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                       QString *errorString = nullptr) override;
};
