/*
 * Works out the defaults that depend on the user's folders, the build configuration or another
 * setting. Database paths hang off appDataFolder(), while backup and grid paths hang off
 * documentsProgramFolder(), so a change to either base moves its dependants. Nothing here creates
 * a folder or touches the settings store.
 */
#include "settingsdefaults.h"

#include "buildconfig.h"

#include <QDir>
#include <QStandardPaths>

namespace SettingsDefaults {

QString appDataFolder()
{
    // Independent of the application name set in main(), so that the program, the command
    // line tool and the tests agree on one folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QStringLiteral("/QUILLMARK/CLOCKLOG"));
}

QString documentsFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // QStandardPaths gives empty text when it cannot determine the location.
    if (path.isEmpty())
        path = QDir::homePath();
    // The size test keeps a bare "/" from being chopped to nothing.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString documentsProgramFolder()
{
    return documentsFolder() + QStringLiteral("/クロックログ");
}

QString dbPath()
{
    return appDataFolder() + QStringLiteral("/data/DATA.FDB");
}

QString zipPath()
{
    return appDataFolder() + QStringLiteral("/data/ZIP/ZIP.FDB");
}

QString backupPath()
{
    return documentsProgramFolder() + QStringLiteral("/backup");
}

QString gridPath()
{
    return documentsProgramFolder() + QStringLiteral("/grids");
}

QString ntpServer()
{
    return QStringLiteral(CLOCKLOG_NTP_SERVER_1);
}

QStringList ntpServers()
{
    return {QStringLiteral(CLOCKLOG_NTP_SERVER_1), QStringLiteral(CLOCKLOG_NTP_SERVER_2)};
}

QString osBitFor(const QString &dbPath)
{
    // The match is case-sensitive, and a path without that text gives "32bit".
    return dbPath.contains(QStringLiteral("Program Files (x86)")) ? QStringLiteral("64bit")
                                                                   : QStringLiteral("32bit");
}

QStringList customColours()
{
    QStringList colours = {QStringLiteral("E0E1FC"), QStringLiteral("FDE3E1"), QStringLiteral("EEEEEE"),
                           QStringLiteral("E1FFE2"), QStringLiteral("B5FDF8"), QStringLiteral("DFDFDF"),
                           QStringLiteral("E4FEE0"), QStringLiteral("D8E7FE")};
    // Eight colours are listed, so eight whites follow, one entry for each key from ColorA to
    // ColorP.
    while (colours.size() < 16)
        colours << QStringLiteral("FFFFFF");
    return colours;
}

QString customColourKey(int index)
{
    // Index 0 gives "ColorA" and 15 "ColorP"; the range is the caller's to keep.
    return QStringLiteral("Color") + QChar(u'A' + index);
}

} // namespace SettingsDefaults
