/*
 * Turns the connection settings and a database path into the location string to open, making only
 * local paths absolute.
 */
#include "databaselocation.h"

#include <QFileInfo>

QString composeDatabaseLocation(const SettingsCopies &s, const QString &path)
{
    // Only the exact text "True" selects this computer; any other value goes on to the server
    // forms, which carry the path unchanged.
    if (s.Server == QStringLiteral("True"))
        return absoluteLocalLocation(path);
    const bool tcp = s.SV_PROTOCOL == QStringLiteral("TCP");
    const bool byAddress = s.SV_CONNECT == QStringLiteral("IP");
    const QString host = byAddress ? QStringLiteral("%1.%2.%3.%4").arg(s.SV_IP1, s.SV_IP2, s.SV_IP3, s.SV_IP4)
                                   : s.SV_NAME;
    if (tcp)
        return host + QLatin1Char(':') + path;
    return QStringLiteral("\\\\") + host + QLatin1Char('\\') + path;
}

QString absoluteLocalLocation(const QString &location)
{
    if (location.isEmpty() || location.startsWith(QStringLiteral("\\\\")))
        return location;
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    // "host:path" names a server; a Windows drive letter ("C:…") is left as it is.
    if (colon >= 0)
        return location;
    return QFileInfo(location).absoluteFilePath();
}
