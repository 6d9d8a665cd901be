/*
 * Collects failure messages in one text file that is appended to by record() and read and deleted
 * by take(). Entries are stored with LF line breaks and handed back with CRLF.
 */
#include "backupfailurelog.h"

#include "filetargets.h"
#include "settingsdefaults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace BackupFailureLog {

QString path()
{
    return SettingsDefaults::appDataFolder() + QStringLiteral("/backup-failures.log");
}

void record(const QString &text)
{
    if (!FileTargets::makePrivatePath(QFileInfo(path()).absolutePath()))
        return;
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Repeated at each append, so a log that already existed with wider permissions is narrowed
    // too.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString entry =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QStringLiteral("\n") +
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QStringLiteral("\n\n");
    file.write(entry.toUtf8());
}

QString take()
{
    QFile file(path());
    // With nothing recorded there is no file, and the failed open gives the empty result.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    QFile::remove(path());
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

} // namespace BackupFailureLog
