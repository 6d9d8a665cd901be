/*
 * Loads and stores the database user name and password as an INI file that only its owner may read
 * or write. Loading a missing file tries to save the defaults and returns them whether or not that
 * works. Saving creates the file empty, narrows its permissions and only then lets QSettings write
 * the password.
 */
#include "databaseaccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kGroup = QStringLiteral("Database");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");
const QString kDefaultUser = QStringLiteral("SYSDBA");
// Firebird's well-known default password; an installation replaces it in the account file.
const QString kDefaultPassword = QStringLiteral("masterkey");

void restrictToOwner(const QString &file)
{
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

QString DatabaseAccount::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/QUILLMARK/CLOCKLOG-account.conf");
}

DatabaseAccount DatabaseAccount::load(const QString &file)
{
    DatabaseAccount account{kDefaultUser, kDefaultPassword};
    if (!QFileInfo::exists(file)) {
        account.save(file);
        return account;
    }
    // Repeated on every load, since a file made or copied by hand may be open to other users.
    restrictToOwner(file);
    QSettings settings(file, QSettings::IniFormat);
    const QString user = settings.value(kGroup + QLatin1Char('/') + kUser).toString();
    if (!user.isEmpty())
        account.user = user;
    // Tests for the key, not for an empty value, so a stored empty password stays empty while a
    // missing one keeps the default.
    if (settings.contains(kGroup + QLatin1Char('/') + kPassword))
        account.password = settings.value(kGroup + QLatin1Char('/') + kPassword).toString();
    return account;
}

bool DatabaseAccount::save(const QString &file) const
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Create the file empty and private before any secret is written to it.
    {
        QFile f(file);
        if (!f.exists()) {
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.close();
        }
    }
    restrictToOwner(file);
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(kGroup + QLatin1Char('/') + kUser, user);
        settings.setValue(kGroup + QLatin1Char('/') + kPassword, password);
        // Writes the values out now, so that status() can report a failed write.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // sync() may put a new file in place of the old one, so the permissions are set again.
    restrictToOwner(file);
    return true;
}
