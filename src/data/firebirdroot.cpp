/*
 * Builds a Firebird root folder in the application's data folder out of links to the installed
 * engine, copies of its character set module and a configuration of its own, then points this
 * process at it through environment variables. Lock and temporary folders are set first, each only
 * if it can be made private to the user. The variables must be in place before the Firebird
 * library first reads them.
 */
#include "firebirdroot.h"

#include "settingsdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kConfig[] =
    "# Written by ClockLog: the embedded engine shares database files with gbak and isql.\n"
    "ServerMode = SuperClassic\n";

bool linkTo(const QString &target, const QString &link)
{
    const QFileInfo info(link);
    // Tested before exists(), which follows the link and is false for a dangling one; that link
    // has to be removed too, or creating the new one fails.
    if (info.isSymLink()) {
        if (info.symLinkTarget() == target)
            return true;
        QFile::remove(link);
    } else if (info.exists()) {
        // A real file or folder of that name is left alone and counts as success.
        return true;
    }
    return QFile::link(target, link);
}

bool copyIfChanged(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    // A copy of equal size that is not older than its source is kept; a symbolic link is always
    // replaced by a real file.
    if (to.exists() && !to.isSymLink() && to.size() == from.size() &&
        to.lastModified() >= from.lastModified())
        return true;
    QFile::remove(target);
    return QFile::copy(source, target);
}

} // namespace

namespace FirebirdRoot {

QString systemRoot()
{
    const QStringList candidates = {QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
                                    QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0"),
                                    QStringLiteral("/usr/lib/firebird/3.0"), QStringLiteral("/opt/firebird")};
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c + QStringLiteral("/plugins/libEngine12.so")))
            return c;
    }
    // With no engine found, prepare() still gets a path, but its copy step fails there, so
    // FIREBIRD stays unset.
    return candidates.first();
}

bool prepare(const QString &folder)
{
    const QString system = systemRoot();
    QDir dir;
    if (!dir.mkpath(folder + QStringLiteral("/intl")))
        return false;

    bool ok = true;
    for (const char *entry : {"plugins", "lib", "UDF", "firebird.msg", "plugins.conf"}) {
        const QString name = QString::fromLatin1(entry);
        // The call stands before "&& ok" so that one failed entry does not keep the later ones
        // from being linked.
        if (QFileInfo::exists(system + QLatin1Char('/') + name))
            ok = linkTo(QFileInfo(system + QLatin1Char('/') + name).canonicalFilePath(),
                        folder + QLatin1Char('/') + name) &&
                 ok;
    }
    ok = copyIfChanged(system + QStringLiteral("/intl/libfbintl.so"),
                       folder + QStringLiteral("/intl/libfbintl.so")) &&
         ok;
    ok = copyIfChanged(QFileInfo(system + QStringLiteral("/intl/fbintl.conf")).canonicalFilePath(),
                       folder + QStringLiteral("/intl/fbintl.conf")) &&
         ok;

    const QString config = folder + QStringLiteral("/firebird.conf");
    QFile existing(config);
    // Rewritten only when the content differs. QSaveFile replaces the file on commit(), so another
    // process starting meanwhile does not read half of it.
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != QByteArray(kConfig)) {
        existing.close();
        QSaveFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(kConfig);
            ok = file.commit() && ok;
        } else {
            ok = false;
        }
    }
    return ok;
}

bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info
    {};
    // lstat() does not follow links, so a symbolic link under this name is refused, as is a folder
    // owned by another user.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

void useForThisProcess()
{
    const QString data = SettingsDefaults::appDataFolder();
    for (const auto &[variable, name] :
         {std::pair{"FIREBIRD_LOCK", "firebird-lock"}, std::pair{"FIREBIRD_TMP", "firebird-tmp"}}) {
        // A value set from outside wins.
        if (qEnvironmentVariableIsSet(variable))
            continue;
        const QString folder = data + QLatin1Char('/') + QLatin1String(name);
        // A folder that cannot be made private is not used: the engine's default then
        // applies, as before.
        if (makePrivateFolder(folder))
            qputenv(variable, QFile::encodeName(folder));
    }
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString folder = data + QStringLiteral("/firebird");
    if (prepare(folder))
        qputenv("FIREBIRD", QFile::encodeName(folder));
}

} // namespace FirebirdRoot
