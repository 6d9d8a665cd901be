#include "toolstandin.h"

#include "testenvironment.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ToolStandIn::ToolStandIn(const QString &toolName) : m_toolName(toolName)
{
    m_valid = m_dir.isValid() && QFile::link(QStringLiteral(CLOCKLOG_TOOL_STANDIN), program());
}

ToolStandIn::~ToolStandIn()
{
    // A run still waiting would wait for ever; it goes on as it would after a release.
    release();
}

QString ToolStandIn::program() const
{
    return path(m_toolName);
}

void ToolStandIn::writePart(const QByteArray &bytes)
{
    // The write stands before "&& m_valid", so it is attempted even after an earlier failure, and
    // that failure still sticks.
    m_valid = writeFile(path(QStringLiteral("part")), bytes) && m_valid;
}

void ToolStandIn::holdAtStart()
{
    m_valid = ::mkfifo(QFile::encodeName(path(QStringLiteral("hold"))).constData(), 0600) == 0 && m_valid;
}

void ToolStandIn::continueAs(const QString &realProgram)
{
    m_valid = writeFile(path(QStringLiteral("exec")), QFile::encodeName(realProgram) + '\n') && m_valid;
}

void ToolStandIn::exitWith(int code)
{
    m_valid = writeFile(path(QStringLiteral("exit-code")), QByteArray::number(code)) && m_valid;
}

void ToolStandIn::ignoreTerm()
{
    m_valid = writeFile(path(QStringLiteral("ignore-term")), {}) && m_valid;
}

qint64 ToolStandIn::heldPid() const
{
    return readFile(path(QStringLiteral("started"))).trimmed().toLongLong();
}

bool ToolStandIn::isHeld() const
{
    const qint64 pid = heldPid();
    // The "started" file outlives its run, so its id alone proves nothing: a run already let go is
    // excluded by m_released, a killed one by processEnded(). A missing file reads as 0.
    return pid != 0 && pid != m_released && !TestEnvironment::processEnded(pid);
}

bool ToolStandIn::release()
{
    if (!isHeld())
        return false;
    // Without a reader the open fails (ENXIO): the run has written "started" but not yet
    // opened the FIFO; the caller tries again at its next look.
    const int fd = ::open(QFile::encodeName(path(QStringLiteral("hold"))).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "g", 1) == 1;
    ::close(fd);
    if (written)
        m_released = heldPid();
    return written;
}

QList<int> ToolStandIn::signalsReceived() const
{
    QList<int> numbers;
    for (const QByteArray &line : readFile(path(QStringLiteral("signals"))).split('\n')) {
        if (!line.isEmpty())
            numbers << line.toInt();
    }
    return numbers;
}
