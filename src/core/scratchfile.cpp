#include "scratchfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// fsync of the file's data and of its folder's entry: a rename is only as durable as both.
bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

ScratchFile::ScratchFile(const QString &target, const QString &infix, bool holdLock)
    : m_file(std::make_unique<QTemporaryFile>(target + infix + QStringLiteral("XXXXXX"))), m_target(target)
{
    m_file->setAutoRemove(false);
    // QTemporaryFile makes the file with mode 0600.
    if (!m_file->open()) {
        m_error = m_file->errorString();
        m_file.reset();
        return;
    }
    m_path = m_file->fileName();
    if (holdLock)
        ::flock(m_file->handle(), LOCK_SH);
    else
        m_file->close();
}

ScratchFile::~ScratchFile()
{
    if (!m_file)
        return;
    if (!m_replaced)
        QFile::remove(m_path);
    // Closing gives up the lock only after the file is gone, so that no other process can
    // take a file that is still in use for abandoned.
    m_file->close();
}

bool ScratchFile::isValid() const
{
    return m_file != nullptr;
}

bool ScratchFile::replaceTarget(int permissions)
{
    if (!isValid())
        return false;
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(m_target);
    if (!syncPath(m_path, O_RDONLY)) {
        m_error = systemError();
        return false;
    }
    if (permissions < 0) {
        struct stat info
        {};
        if (::stat(to.constData(), &info) == 0)
            permissions = int(info.st_mode & 07777);
    }
    if (permissions >= 0 && ::chmod(from.constData(), mode_t(permissions)) != 0) {
        m_error = systemError();
        return false;
    }
    // rename() replaces the target in one step: there is never a moment without one.
    if (std::rename(from.constData(), to.constData()) != 0) {
        m_error = systemError();
        return false;
    }
    m_replaced = true;
    syncPath(QFileInfo(m_target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

void ScratchFile::removeAbandoned(const QString &folder, const QString &infix, const QString &namePrefix)
{
    const QString pattern = namePrefix.isEmpty() ? QStringLiteral("*") + infix + QStringLiteral("*")
                                                 : namePrefix + infix + QStringLiteral("*");
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer of this program or a Firebird engine holds its file locked while it works
        // on it; a file nobody holds was left by a process that ended before it was done.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}
