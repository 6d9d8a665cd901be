#include "filetargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace FileTargets {

QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool isReplaceable(const QString &path)
{
    // Follows links: a link to a device is a device here.
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

QString notRegularFile(const QString &path)
{
    return QStringLiteral("%1 は通常のファイルではないので書き込めません。")
        .arg(QFileInfo(path).absoluteFilePath());
}

bool makePrivatePath(const QString &folder)
{
    const QString target = QFileInfo(folder).absoluteFilePath();
    QStringList missing;
    for (QString at = QDir::cleanPath(target); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &path : std::as_const(missing)) {
        // Made private from the start, so that no other user can open it in between.
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
            !QFileInfo(path).isDir())
            return false;
    }
    return QFileInfo(target).isDir();
}

} // namespace FileTargets
