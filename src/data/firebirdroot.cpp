/*
 * Builds a Firebird root folder from links to the installed engine, real copies of the character
 * set files and its own configuration, then points FIREBIRD at it. useForThisProcess() calls
 * prepare(), which finds the installation through systemRoot() and fills the folder with linkTo()
 * and copyIfChanged(). What is already right stays untouched, so a repeated start changes little.
 */
#include "firebirdroot.h"

#include "settingsdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const char kConfig[] = "# Written by ClockLog: the embedded engine shares database files with gbak and isql.\n"
                       "ServerMode = SuperClassic\n";

// QFile::link() fails when the name is taken, so a link to another target is removed first.
// isSymLink() is asked before exists(), because exists() is false for a dangling link. A real file
// or folder stays in place and counts as success.
bool linkTo(const QString &target, const QString &link)
{
    const QFileInfo info(link);
    if (info.isSymLink()) {
        if (info.symLinkTarget() == target)
            return true;
        QFile::remove(link);
    } else if (info.exists()) {
        return true;
    }
    return QFile::link(target, link);
}

bool copyIfChanged(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    // A copy is dated later than its source, so equal size and a date no older mean there is
    // nothing to do.
    if (to.exists() && !to.isSymLink() && to.size() == from.size() && to.lastModified() >= from.lastModified())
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
    return candidates.first();
}

bool prepare(const QString &folder)
{
    const QString system = systemRoot();
    QDir dir;
    if (!dir.mkpath(folder + QStringLiteral("/intl")))
        return false;

    bool ok = true;
    // linkTo() stands before && ok so that one failure does not skip the remaining entries.
    for (const char *entry : {"plugins", "lib", "UDF", "firebird.msg", "plugins.conf"}) {
        const QString name = QString::fromLatin1(entry);
        if (QFileInfo::exists(system + QLatin1Char('/') + name))
            ok = linkTo(QFileInfo(system + QLatin1Char('/') + name).canonicalFilePath(),
                        folder + QLatin1Char('/') + name) && ok;
    }
    ok = copyIfChanged(system + QStringLiteral("/intl/libfbintl.so"), folder + QStringLiteral("/intl/libfbintl.so")) &&
         ok;
    ok = copyIfChanged(QFileInfo(system + QStringLiteral("/intl/fbintl.conf")).canonicalFilePath(),
                       folder + QStringLiteral("/intl/fbintl.conf")) &&
         ok;

    const QString config = folder + QStringLiteral("/firebird.conf");
    QFile existing(config);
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

void useForThisProcess()
{
    // A variable set to an empty text counts as set too.
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString folder = SettingsDefaults::appDataFolder() + QStringLiteral("/firebird");
    if (prepare(folder))
        qputenv("FIREBIRD", QFile::encodeName(folder));
}

} // namespace FirebirdRoot
