#pragma once

#include "processrunner.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>

struct DatabaseAccount;

// Where Firebird's command-line tools are and how they are started. A gbak the user picked
// by hand (the GBAKPath setting) wins; isql is then looked for beside it, because both come
// from the same installation. Otherwise both are looked for on PATH, isql under Debian's
// name first.
class FirebirdTools final
{
public:
    explicit FirebirdTools(const QString &gbakSetting);

    // GBAKPath when it is set, even when that file no longer exists (the caller then asks the
    // user); otherwise gbak on PATH; empty when there is none.
    QString gbak() const;
    // isql-fb or isql beside the picked gbak, else on PATH; empty when there is none.
    QString isql() const;

    enum class Tool { Gbak, Isql };
    // Why the file must not be run as the tool, empty when it may. The tools run with the
    // database password in their environment, so only a file with the tool's own name (gbak;
    // isql-fb or isql) is accepted, which, followed through any symbolic links, is a regular
    // executable file owned by root or this user that neither its group nor others can
    // change, in a folder that they cannot change either.
    static QString refusal(const QString &path, Tool tool);

    // How long a tool may run before it is ended and its run counts as failed. Generous:
    // gbak copies a whole database (many years of cards take minutes on a slow server), isql
    // adds a column; a tool that takes longer waits for something that will not come (a
    // lock held by a stranded client, a server that stopped answering).
    static constexpr std::chrono::minutes GbakTimeLimit{30};
    static constexpr std::chrono::minutes IsqlTimeLimit{5};

    // The tools' environment: the program's own less CLOCKLOG_ADMIN_PASSWORD, plus the account
    // and a UTF-8 locale. The
    // password is placed only here, so it never appears on a command line and never enters
    // this process's environment. The tools read file and database names in the locale's
    // encoding; the names reach them in UTF-8 whatever the user's locale is (the backup
    // folder "…/クロックログ/backup" fails under C or an uninstalled Japanese locale).
    static QProcessEnvironment environment(const DatabaseAccount &account);
    // What the tool said about its failure: its error output, else its normal output, from
    // the first line that reports an error on, with the line breaks of the program's messages;
    // that it ran past its time limit or was stopped, when it was.
    static QString messageOf(const ProcessRunner::Result &result);
    // The poll of a tool run from a window: keeps the windows painted while the tool works
    // and never ends it (the windows disable their commands meanwhile).
    static bool keepWindowsPainted();
    // A run that ended normally with exit status 0.
    static bool succeeded(const ProcessRunner::Result &result);
    // The system's error number of a failed start of the program, 0 when it cannot be told.
    static int startErrorNumber(const QString &program, const QString &errorString);

private:
    QString m_gbakSetting;
};
