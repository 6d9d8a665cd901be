#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
        QByteArray standardOutput;
        QByteArray standardError;
        QString errorString; // why the program could not be started
    };

    virtual ~ProcessRunner() = default;

    // Runs the program to its end. While it runs, poll() is called about every 100 ms so that
    // the caller can keep its windows painted.
    virtual Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                       const std::function<void()> &poll) = 0;
    // Starts the program and returns at once; it goes on after this program has ended.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment, QString *errorString = nullptr) = 0;
};
