#include "xlsopenedchk.h"

#include <QDir>
#include <QFileInfo>

bool XLS_OPENED_CHK(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    // An office suite that has the workbook open keeps its lock file beside it. Renaming the
    // workbook to test it proves nothing on Linux, where an open file can be renamed, and
    // fails for a reason of its own whenever the name it would take exists.
    const QString lockFile = QStringLiteral(".~lock.") + file.fileName() + QLatin1Char('#');
    return file.dir().exists(lockFile);
}
