#include "testenvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestEnvironment {

void isolate()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/clocklog-test-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    QStandardPaths::setTestModeEnabled(false);
}

QString sourceDir()
{
    return qEnvironmentVariable("CLOCKLOG_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("CLOCKLOG_BINARY_DIR");
}

} // namespace TestEnvironment
