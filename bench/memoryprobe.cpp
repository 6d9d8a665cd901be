#include "memoryprobe.h"

#include "benchdatabase.h"
#include "settingskeys.h"
#include "settingsstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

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

// The card sheet's column layout, which the window writes as it closes; its file proves that
// the sheet was open.
bool hasSavedSheetLayout(const QString &gridFolder)
{
    return !QDir(gridFolder).entryList({QStringLiteral("F_clocklog*")}, QDir::Files).isEmpty();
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
        BenchDatabase database(dataFolder);
        database.addEmployees(m_employees);
    }
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program prepares its own embedded root and its private lock and temporary folders
    // below its data folder, as on any start; the bench's own would be shared with the bench.
    env.remove(QStringLiteral("FIREBIRD"));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("FIREBIRD_TMP"));
    // As on an installed PC after its first start, the settings name the databases: a data
    // folder without them is a lost settings file, which the program reports instead of
    // attaching.
    {
        const QString settingsFile = home.path() + QStringLiteral("/.config/") + SettingsKeys::Organization +
                                     QLatin1Char('/') + SettingsKeys::Application + QStringLiteral(".conf");
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());
        SettingsStore settings(settingsFile);
        settings.writeString(SettingsKeys::Path, SettingsKeys::DBPath,
                             dataFolder + QStringLiteral("/DATA.FDB"));
        settings.writeString(SettingsKeys::Path, SettingsKeys::ZIPPath,
                             dataFolder + QStringLiteral("/ZIP/ZIP.FDB"));
        if (!settings.sync()) {
            reading.note = QStringLiteral("settings file not written: ") + settingsFile;
            return reading;
        }
    }
    const QString gridFolder = home.path() + QStringLiteral("/Documents/クロックログ/grids");

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(m_program, {});
    if (!program.waitForStarted(10000)) {
        reading.note = QStringLiteral("program did not start: ") + program.errorString();
        return reading;
    }
    const qint64 pid = program.processId();
    const QString database = dataFolder + QStringLiteral("/DATA.FDB");

    // Ready: the card sheet shown with the employees listed. Outside signs of it: the engine
    // runs inside the program, so the database shows among its open files once the program
    // has attached; the sheet opens a moment after the main window, and the peak then stops
    // moving (two seconds of no change). That the sheet really was open is checked once the
    // program has ended: its window writes its column layout as it closes.
    constexpr int stableMs = 2000;
    QElapsedTimer total;
    total.start();
    QElapsedTimer stable;
    bool connected = false;
    bool ready = false;
    qint64 peak = -1;
    double readyAfter = 0.0;
    while (total.elapsed() < timeoutSeconds * 1000) {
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
        const qint64 now = statusKilobytes(pid, "VmHWM");
        if (now != peak) {
            peak = now;
            stable.restart();
        } else if (stable.elapsed() >= stableMs) {
            ready = peak > 0;
            readyAfter = double(total.elapsed() - stableMs) / 1000.0;
            break;
        }
    }
    // A termination signal ends the program through its main window, which closes the sheet.
    ::kill(pid_t(pid), SIGTERM);
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (!ready) {
        reading.note = connected ? QStringLiteral("peak still moving after %1 s").arg(timeoutSeconds)
                                 : QStringLiteral("DATA.FDB not attached within %1 s").arg(timeoutSeconds);
        return reading;
    }
    if (!hasSavedSheetLayout(gridFolder)) {
        reading.note =
            QStringLiteral("the card sheet was not open at the reading (no layout saved at the exit)");
        return reading;
    }
    reading.ok = true;
    reading.peakMegabytes = double(peak) / 1024.0;
    reading.note =
        QStringLiteral("ready after %1 s (DATA.FDB attached, VmHWM steady for %2 s, the card sheet "
                       "open: its layout saved at the exit)")
            .arg(readyAfter, 0, 'f', 1)
            .arg(stableMs / 1000);
    return reading;
}
