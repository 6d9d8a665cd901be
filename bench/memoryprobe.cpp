/*
 * Measures the peak memory of the real program from its start until it has settled. run() builds a
 * database in a temporary home, starts the program there without a display, and polls /proc until
 * the database file is open and the peak has stopped rising. Then it ends the program and returns
 * the reading, whose note gives the outcome in words. It relies on Linux's /proc and on the engine
 * running inside the program's process.
 */
#include "memoryprobe.h"

#include "benchdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A field of /proc/<pid>/status in kB, or -1.
qint64 statusKilobytes(qint64 pid, const QByteArray &field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The colon makes the whole field name match, not just its beginning. A line "VmHWM:
        // 89500 kB" is cut to "89500 kB" and gives 89500.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The engine runs inside the program, so the database file shows among the process's open
// files once the program has connected.
bool hasOpen(qint64 pid, const QString &path)
{
    // The entries under fd are links, so both sides are resolved to real paths; a link within the
    // temporary path would otherwise prevent a match.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

} // namespace

MemoryProbe::MemoryProbe(const QString &program, int employees) : m_program(program), m_employees(employees)
{}

MemoryProbe::Reading MemoryProbe::run(int timeoutSeconds)
{
    Reading reading;
    if (!QFileInfo(m_program).isExecutable()) {
        reading.note = QStringLiteral("program not found: ") + m_program;
        return reading;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/clocklog-bench-home-XXXXXX"));
    const QString dataFolder = home.path() + QStringLiteral("/.local/share/QUILLMARK/CLOCKLOG/data");
    // The program finds its databases where a first start would have made them.
    {
        // The block destroys the bench's database object before the program starts and opens the
        // same files.
        BenchDatabase database(dataFolder);
        database.addEmployees(m_employees);
    }
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // Access for the owner alone is what the XDG specification asks of a runtime directory.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program prepares its own embedded root below its home, as on a first start.
    env.remove(QStringLiteral("FIREBIRD"));

    QProcess program;
    program.setProcessEnvironment(env);
    // The program's error messages appear among the bench's own, while its standard output is
    // dropped so that it cannot mix with the table.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(m_program, {});
    if (!program.waitForStarted(10000)) {
        reading.note = QStringLiteral("program did not start: ") + program.errorString();
        return reading;
    }
    const qint64 pid = program.processId();
    const QString database = dataFolder + QStringLiteral("/DATA.FDB");

    // Ready: connected, and the peak has not moved for two seconds (start-up reads the caches
    // and builds the main window right after connecting).
    constexpr int stableMs = 2000;
    QElapsedTimer total;
    total.start();
    QElapsedTimer stable;
    bool connected = false;
    qint64 peak = -1;
    while (total.elapsed() < timeoutSeconds * 1000) {
        // Serves both as the 100 ms pause between polls and as the check for a program that ended
        // early.
        if (program.waitForFinished(100)) {
            reading.note =
                QStringLiteral("program ended before it was ready (exit code %1)").arg(program.exitCode());
            return reading;
        }
        if (!connected) {
            connected = hasOpen(pid, database);
            if (connected)
                stable.start();
            continue;
        }
        // VmHWM is the highest resident size so far, so a short peak between two polls is not
        // missed.
        const qint64 now = statusKilobytes(pid, "VmHWM");
        if (now != peak) {
            peak = now;
            stable.restart();
        } else if (stable.elapsed() >= stableMs) {
            // An unreadable status file gives a steady -1, which must not pass for a measurement.
            reading.ok = peak > 0;
            // From kB to MB: 89500 / 1024 is 87.4.
            reading.peakMegabytes = double(peak) / 1024.0;
            // The two quiet seconds are taken off again: steady at 5.3 s is reported as ready
            // after 3.3 s.
            reading.note = QStringLiteral("ready after %1 s (DATA.FDB open, VmHWM steady for %2 s)")
                               .arg(double(total.elapsed() - stableMs) / 1000.0, 0, 'f', 1)
                               .arg(stableMs / 1000);
            break;
        }
    }
    // An empty note means the loop ran out of time without settling.
    if (!reading.ok && reading.note.isEmpty())
        reading.note = QStringLiteral("not ready within %1 s").arg(timeoutSeconds);
    // A polite request first, then a kill after ten seconds, so that the program is gone before
    // its home folder is removed.
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return reading;
}
