/*
 * Builds backup names and the restore switch from the arguments alone: no setting, clock or disk
 * is read here, so equal arguments give equal results.
 */
#include "backupnames.h"

namespace BackupNames {

int nextSlot(int lastSlot, int maximum)
{
    // With a maximum of 3, last slots 1, 2 and 3 give 2, 3 and 1; a last slot left above a lowered
    // maximum restarts at 1 too.
    if (lastSlot < 1 || lastSlot >= maximum)
        return 1;
    return lastSlot + 1;
}

QString autoBackupFile(const QString &folder, int slot)
{
    const QString name = QStringLiteral("auto%1.gbk").arg(slot);
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString manualBackupName(const QString &version, const QDate &date)
{
    // Concatenated rather than arg()-chained, so a "%1" in the version stays literal.
    const QString day = QStringLiteral("%1%2%3")
                            .arg(date.year(), 4, 10, QLatin1Char('0'))
                            .arg(date.month(), 2, 10, QLatin1Char('0'))
                            .arg(date.day(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("CLOCKLOG_") + version + QLatin1Char('_') + day + QStringLiteral(".GBK");
}

QString restoreReplaceSwitch(const QString &serverVersion)
{
    // A prefix test, so "Firebird 1.5.6" matches as well; an empty or unknown version gets "-REP".
    return serverVersion.startsWith(QStringLiteral("Firebird 1.5")) ? QStringLiteral("-r")
                                                                    : QStringLiteral("-REP");
}

} // namespace BackupNames
