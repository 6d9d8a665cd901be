/*
 * Tests whether a file is in use in up to three steps: existence, a lock file beside it, then a
 * rename away and back.
 */
#include "xlsopenedchk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool XLS_OPENED_CHK(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    const QString lockFile = QStringLiteral(".~lock.") + file.fileName() + QLatin1Char('#');
    if (file.dir().exists(lockFile))
        return true;
    const QString aside = path + QLatin1Char('_');
    if (!QFile::rename(path, aside))
        return true;
    return !QFile::rename(aside, path);
}
