#include "firebirdtools.h"

#include "databaseaccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kIsqlNames = {QStringLiteral("isql-fb"), QStringLiteral("isql")};

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

FirebirdTools::FirebirdTools(const QString &gbakSetting) : m_gbakSetting(gbakSetting) {}

QString FirebirdTools::gbak() const
{
    if (!m_gbakSetting.isEmpty())
        return m_gbakSetting;
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

QString FirebirdTools::isql() const
{
    if (!m_gbakSetting.isEmpty()) {
        const QDir folder = QFileInfo(m_gbakSetting).absoluteDir();
        for (const QString &name : kIsqlNames) {
            if (isProgram(folder.filePath(name)))
                return folder.filePath(name);
        }
    }
    for (const QString &name : kIsqlNames) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString FirebirdTools::refusal(const QString &path, Tool tool)
{
    const QStringList names = tool == Tool::Gbak ? QStringList{QStringLiteral("gbak")} : kIsqlNames;
    const QString shown = QDir::toNativeSeparators(path);
    if (!names.contains(QFileInfo(path).fileName()))
        return QStringLiteral(
                   "%1 は %2 ではないため実行しません。\r\n環境設定で Firebird の %2 を指定してください。")
            .arg(shown, names.join(QStringLiteral(" / ")));
    const QString real = QFileInfo(path).canonicalFilePath();
    const auto unsafe = [](const QString &file, bool folder) {
        struct stat info
        {};
        if (::stat(QFile::encodeName(file).constData(), &info) != 0)
            return true;
        if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
            return true;
        if (info.st_uid != 0 && info.st_uid != ::geteuid())
            return true;
        // A folder with the sticky bit (/tmp) still lets others rename their own files in, so
        // group or other write access counts against a folder either way.
        return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    };
    if (real.isEmpty() || !QFileInfo(real).isExecutable() || unsafe(real, false) ||
        unsafe(QFileInfo(real).absolutePath(), true))
        return QStringLiteral("%1 は実行しません。\r\nroot かこのユーザが所有し、グループやほかのユーザが"
                              "書き換えられない実行ファイルだけを使います。")
            .arg(shown);
    return {};
}

QProcessEnvironment FirebirdTools::environment(const DatabaseAccount &account)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The administrator password of clocklogctl is this program's: a tool (or whatever was
    // put where the tool should be) has no use for it.
    environment.remove(QStringLiteral("CLOCKLOG_ADMIN_PASSWORD"));
    environment.insert(QStringLiteral("ISC_USER"), account.user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), account.password);
    // C.UTF-8 is built into the C library: it exists on every system, unlike ja_JP.UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QString FirebirdTools::messageOf(const ProcessRunner::Result &result)
{
    if (result.timedOut)
        return QStringLiteral("処理が制限時間内に終わらなかったため中止しました。");
    if (result.cancelled)
        return QStringLiteral("処理を中断しました。");
    QString text = QString::fromLocal8Bit(result.standardError).trimmed();
    if (text.isEmpty())
        text = QString::fromLocal8Bit(result.standardOutput).trimmed();
    // gbak asks on its own output for the next volume of a backup that ends early; only its
    // error lines, which come after such chatter, mean anything to the user.
    const qsizetype error = text.indexOf(QStringLiteral("ERROR"));
    if (error > 0)
        text = text.mid(text.lastIndexOf(QLatin1Char('\n'), error) + 1);
    if (text.isEmpty() && result.crashed)
        text = QStringLiteral("異常終了しました。");
    else if (text.isEmpty())
        text = QStringLiteral("終了コード %1").arg(result.exitCode);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

bool FirebirdTools::keepWindowsPainted()
{
    QCoreApplication::processEvents();
    return true;
}

bool FirebirdTools::succeeded(const ProcessRunner::Result &result)
{
    return result.started && !result.crashed && !result.timedOut && !result.cancelled && result.exitCode == 0;
}

int FirebirdTools::startErrorNumber(const QString &program, const QString &errorString)
{
    // QProcess reports a failed exec by the system's text only; the number is found again
    // from that text, or else by asking the system about the file itself.
    for (int number = 1; number < 256; ++number) {
        const QString text = QString::fromLocal8Bit(std::strerror(number));
        if (!text.isEmpty() && !text.startsWith(QStringLiteral("Unknown error")) &&
            errorString.endsWith(text))
            return number;
    }
    if (::access(QFile::encodeName(program).constData(), X_OK) != 0)
        return errno;
    return 0;
}
