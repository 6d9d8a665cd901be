/*
 * Finds data files by trying a fixed order of folders, and reports the version set at build time.
 */
#include "programfiles.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramFiles {

QString productVersion()
{
    return QStringLiteral(CLOCKLOG_VERSION);
}

QStringList dataFolders()
{
    QStringList folders;
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty())
        folders << QDir::cleanPath(programFolder + QStringLiteral("/../share/clocklog"));
    folders << QStringLiteral(CLOCKLOG_INSTALL_DATA_DIR) << QStringLiteral(CLOCKLOG_BINARY_DATA_DIR)
            << QStringLiteral(CLOCKLOG_SOURCE_DATA_DIR);
    // Keeps the first occurrence, so the order stands: a program in /usr/local/bin yields
    // /usr/local/share/clocklog, the same as the install folder.
    folders.removeDuplicates();
    return folders;
}

QString dataFile(const QString &relativePath)
{
    const QStringList folders = dataFolders();
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(relativePath);
        if (QFileInfo::exists(path))
            return path;
    }
    // The list is never empty, as the three configured folders are added unconditionally.
    return QDir(folders.constFirst()).filePath(relativePath);
}

} // namespace ProgramFiles
