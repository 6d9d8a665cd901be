#include "gridreset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace GridReset {

int deleteLayoutFiles(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    int deleted = 0;
    // Files only: a folder that happens to end in ".grd" is not a layout.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Layout files were named on Windows, where "F_clocklog.GRD" is the same file.
        if (!entry.fileName().endsWith(QStringLiteral(".grd"), Qt::CaseInsensitive))
            continue;
        if (QFile::remove(entry.filePath()))
            ++deleted;
    }
    return deleted;
}

} // namespace GridReset
