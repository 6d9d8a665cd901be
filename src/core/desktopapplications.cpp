/*
 * Finds the names of installed applications that declare a given MIME type. Each data folder is
 * searched with its subfolders, and every entry file not already met under the same relative path
 * is parsed into an Entry, then filtered by visibility, name and type. Folder order matters: it
 * decides which of two entries with the same path counts, and it orders the resulting names.
 */
#include "desktopapplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace DesktopApplications {

namespace {

struct Entry
{
    QString name;
    QStringList mimeTypes;
    bool shown = true;
};

Entry readEntry(const QString &path)
{
    Entry entry;
    QFile file(path);
    // An unreadable file yields an entry without a name, which forMimeType() drops.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    bool inMainGroup = false;
    QString japanese;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those for an application's extra actions, have Name keys of
            // their own that would overwrite the application's.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Name[ja]"))
            japanese = value;
        else if (key == QStringLiteral("MimeType"))
            entry.mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if ((key == QStringLiteral("NoDisplay") || key == QStringLiteral("Hidden")) &&
                 value == QStringLiteral("true"))
            entry.shown = false;
    }
    // Applied after the loop, so it does not matter whether Name or Name[ja] comes first in the
    // file.
    if (!japanese.isEmpty())
        entry.name = japanese;
    return entry;
}

} // namespace

QStringList forMimeType(const QString &mimeType, const QStringList &dataFolders)
{
    QStringList names;
    // The first folder wins for an entry of the same name, as the desktop's own lookup has it.
    QSet<QString> seen;
    for (const QString &folder : dataFolders) {
        QDirIterator it(folder + QStringLiteral("/applications"), {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order; sorting keeps the result the same from run to run.
        files.sort();
        for (const QString &file : files) {
            const QString id = QDir(folder + QStringLiteral("/applications")).relativeFilePath(file);
            if (seen.contains(id))
                continue;
            // Recorded before the entry is judged, so a hidden entry in an earlier folder also
            // suppresses its namesake in later ones.
            seen.insert(id);
            const Entry entry = readEntry(file);
            if (entry.shown && !entry.name.isEmpty() && entry.mimeTypes.contains(mimeType) &&
                !names.contains(entry.name))
                names << entry.name;
        }
    }
    return names;
}

QStringList forMimeType(const QString &mimeType)
{
    return forMimeType(mimeType, QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

} // namespace DesktopApplications
