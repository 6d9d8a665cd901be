#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace TestEnvironment {

void isolate()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/clocklog-test-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    // Firebird's lock files of this test alone (the child processes it starts inherit them):
    // a tool killed in another suite while it held a mutex in a shared lock folder would
    // otherwise hang every attachment here too. Set before the first call into fbclient.
    QDir(home.path()).mkpath(QStringLiteral("fblock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(home.path() + QStringLiteral("/fblock")));
    QStandardPaths::setTestModeEnabled(false);
}

QString sourceDir()
{
    return qEnvironmentVariable("CLOCKLOG_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("CLOCKLOG_BINARY_DIR");
}

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name, which may hold blanks: state, ppid, …
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name may itself contain a bracket, so the last one counts: "7 (a) b) S 1" yields "S" and
    // "1".
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

} // namespace

QList<qint64> childProcesses(qint64 parent)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // A process can end between the listing and this read; its list is then empty and it is
        // skipped.
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            found << pid;
    }
    return found;
}

bool processEnded(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields.at(0) == "Z";
}

int permissionBits(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace TestEnvironment
