#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A stand-in for one of Firebird's tools, so that a fault test decides when the tool starts
// writing, is caught in the middle, ends or is killed, instead of hoping that the real gbak
// is still running when the test looks: on a fast machine it is done before the first poll,
// on a loaded one it is not. The stand-in is a program of the tests' own (toolstandinmain.cpp)
// reached through a link named after the tool in a folder of its own: hand program() to the
// code under test (GBAKPath) or put folder() first on PATH.
class ToolStandIn final
{
public:
    explicit ToolStandIn(const QString &toolName = QStringLiteral("gbak"));
    ~ToolStandIn();
    Q_DISABLE_COPY_MOVE(ToolStandIn)

    bool isValid() const { return m_valid; }
    QString program() const;
    QString folder() const { return m_dir.path(); }

    // Before it holds, each run writes these bytes into the file its last argument names (the
    // backup file or the database gbak writes).
    void writePart(const QByteArray &bytes);
    // Each run waits at its start until release().
    void holdAtStart();
    // After release, a run becomes this program with the same arguments (the real tool).
    void continueAs(const QString &realProgram);
    // The exit code of a run that does not become the real tool.
    void exitWith(int code);
    // SIGTERM is noted and otherwise ignored, as by a tool that does not listen to it.
    void ignoreTerm();

    // The process of the run that waits now (or waited last), 0 before the first one held.
    qint64 heldPid() const;
    // True when a run waits at its start and has not been released.
    bool isHeld() const;
    // Lets the waiting run go on; false when no run waits yet.
    bool release();
    // The ending signals (SIGTERM, SIGINT, SIGHUP) the runs got, in order.
    QList<int> signalsReceived() const;

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_toolName;
    bool m_valid = false;
    qint64 m_released = 0;
};
