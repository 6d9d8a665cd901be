/*
 * Puts a size-limited tmpfs over a temporary folder by running the mount tool, and remembers
 * success so that the destructor unmounts only what was mounted.
 */
#include "smallfilesystem.h"

#include <QProcess>

namespace {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

SmallFileSystem::SmallFileSystem(int kilobytes)
{
    if (!m_dir.isValid())
        return;
    m_mounted = runTool(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), m_dir.path()});
}

SmallFileSystem::~SmallFileSystem()
{
    // This runs before m_dir is destroyed, so QTemporaryDir removes a plain folder.
    if (m_mounted)
        runTool(QStringLiteral("umount"), {m_dir.path()});
}
