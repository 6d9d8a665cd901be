/*
 * Sets up a database user on a Firebird server and switches this PC to it. The user name and both
 * passwords are collected first, ServerSetup::run does the work on the server as SYSDBA, and a
 * separate connection then proves that the new user can log in and read. The account file is
 * written last, so a failure at an earlier step leaves this PC on its present account.
 */
#include "serversetupcommand.h"

#include "clocklogctl.h"
#include "consoleservices.h"

#include "clocklogerror.h"
#include "databaseaccount.h"
#include "databaselocation.h"
#include "fbconnection.h"
#include "serversetup.h"

#include <QFile>
#include <QTextStream>

namespace ServerSetupCommand {

namespace {

// The first line of the file, without its line end; nothing (after saying why) when it cannot
// be read.
std::optional<QString> passwordFromFile(ConsoleServices &services, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        services.console().error(
            nullptr, QStringLiteral("ファイル %1 を読めません。\r\n%2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // Only line ends are stripped: "abc \r\n" keeps its space. An empty file gives an empty
    // password, which is still a value and not the nothing that stands for an unreadable file.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

int run(ConsoleServices &services, const QString &location, const QHash<QString, QString> &values,
        QTextStream &out)
{
    ConsoleInteraction &console = services.console();
    // Firebird folds unquoted user names to upper case, so "clock" is checked, created and saved
    // as "CLOCK".
    const QString user = values.value(QStringLiteral("user")).toUpper();
    if (const QString why = ServerSetup::userNameRefusal(user); !why.isEmpty()) {
        console.error(nullptr, why);
        return ClockLogCtl::UsageError;
    }

    // SYSDBA's password has no option of its own, and --password-file covers only the new user's.
    const std::optional<QString> sysdba =
        console.secret(nullptr, QStringLiteral("SYSDBA"), QStringLiteral("SYSDBA のパスワード"));
    if (!sysdba) {
        console.error(nullptr, QStringLiteral("SYSDBA のパスワードを端末から入力してください。 / "
                                              "Type SYSDBA's password on a terminal."));
        return ClockLogCtl::Refused;
    }

    std::optional<QString> password;
    if (values.contains(QStringLiteral("password-file"))) {
        password = passwordFromFile(services, values.value(QStringLiteral("password-file")));
        if (!password)
            return ClockLogCtl::FileError;
    } else {
        const QString label = QStringLiteral("%1 のパスワード").arg(user);
        password = console.secret(nullptr, user, label);
        // The confirmation is asked only when the first entry succeeded; a password from a file is
        // not confirmed.
        const std::optional<QString> again =
            password ? console.secret(nullptr, user, label + QStringLiteral("（確認）")) : std::nullopt;
        if (!password || !again) {
            console.error(nullptr,
                          QStringLiteral("パスワードを端末から入力するか、--password-file で"
                                         "指定してください。 / Type the password or give --password-file."));
            return ClockLogCtl::Refused;
        }
        if (*password != *again) {
            console.error(nullptr, QStringLiteral("確認のパスワードが違います。 / The passwords differ."));
            return ClockLogCtl::Refused;
        }
    }

    ServerSetup::Request request;
    request.attendance = location;
    request.postal = composeDatabaseLocation(services.settings(), services.store().zipPath());
    // This account lives only in the request; the one saved below is the new user's.
    request.sysdba = DatabaseAccount{QStringLiteral("SYSDBA"), *sysdba};
    request.user = user;
    request.password = *password;
    const ServerSetup::Report report = ServerSetup::run(request);
    if (!report.ok) {
        console.error(nullptr, report.failure);
        // Sorts the failure into an exit code by asking the refusal rules again. The name already
        // passed above, so in effect a refused password gives UsageError and anything else
        // DatabaseError.
        return ServerSetup::passwordRefusal(request.password).isEmpty() &&
                       ServerSetup::userNameRefusal(user).isEmpty()
                   ? ClockLogCtl::DatabaseError
                   : ClockLogCtl::UsageError;
    }
    for (const QString &line : report.lines)
        out << line << '\n';

    // The new user must be able to work before this PC is switched to it.
    const DatabaseAccount account{user, *password};
    // A connection with its own name and account, so the check runs as the new user and not
    // through the tool's usual attachment.
    FbConnection probe(QStringLiteral("SERVER_SETUP_CHECK"));
    probe.setDatabase(location);
    probe.setAccount(account);
    try {
        probe.connect();
        // Logging in does not prove the right to read a table, so one is queried. Only an
        // exception counts as failure; an empty table passes.
        probe.query(QStringLiteral("SELECT FIRST 1 CARD_ID FROM T_CLOCKLOG"));
    } catch (const ClockLogError &error) {
        probe.disconnect();
        console.error(nullptr, QStringLiteral("%1 で接続できませんでした。この PC の接続アカウントは"
                                              "変えていません。\r\n")
                                       .arg(user) +
                                   error.message());
        return ClockLogCtl::DatabaseError;
    }
    probe.disconnect();
    // From here on DatabaseAccount::load can find the new user. If the write fails, the user
    // already exists on the server.
    if (!account.save()) {
        console.error(nullptr, QStringLiteral("接続アカウントのファイル %1 を書き込めません。")
                                   .arg(DatabaseAccount::defaultFile()));
        return ClockLogCtl::FileError;
    }
    out << QStringLiteral("この PC は %1 で接続します（%2）。").arg(user, DatabaseAccount::defaultFile())
        << '\n';
    out.flush();
    return ClockLogCtl::Success;
}

} // namespace ServerSetupCommand
