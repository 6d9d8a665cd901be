#include "recordingrunner.h"

#include <QDir>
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
                                           const std::function<void()> &poll)
{
    Call call{program, arguments, environment, false, {}};
    const qsizetype script = arguments.indexOf(QStringLiteral("-i"));
    if (script >= 0 && script + 1 < arguments.size())
        call.script = readAll(arguments.at(script + 1));
    calls << call;
    if (canned)
        return *canned;
    return m_real.run(program, arguments, environment, [this, poll] {
        ++polls;
        lookAtChildren();
        if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
            passwordInOwnEnvironment = true;
        if (onPoll)
            onPoll();
        if (poll)
            poll();
    });
}

bool RecordingRunner::startDetached(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment, QString *errorString)
{
    calls << Call{program, arguments, environment, true, {}};
    if (canned)
        return canned->started;
    return m_real.startDetached(program, arguments, environment, errorString);
}

void RecordingRunner::lookAtChildren()
{
    const QByteArray me = QByteArray::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its ')'.
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(entry));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(1) != me)
            continue;
        const QByteArray commandLine = readAll(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (commandLine.isEmpty())
            continue;
        children << Seen{QString::fromLocal8Bit(commandLine.left(commandLine.indexOf('\0'))), commandLine,
                         readAll(QStringLiteral("/proc/%1/environ").arg(entry))};
    }
}
