#pragma once

#include "processrunner.h"

#include <QProcessEnvironment>
#include <QString>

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

    // The tools' environment: the program's own plus the account. The password is placed only
    // here, so it never appears on a command line and never enters this process's environment.
    static QProcessEnvironment environment(const DatabaseAccount &account);
    // What the tool said about its failure: its error output, else its normal output, from
    // the first line that reports an error on, with the line breaks of the program's messages.
    static QString messageOf(const ProcessRunner::Result &result);
    // A run that ended normally with exit status 0.
    static bool succeeded(const ProcessRunner::Result &result);
    // The system's error number of a failed start of the program, 0 when it cannot be told.
    static int startErrorNumber(const QString &program, const QString &errorString);

private:
    QString m_gbakSetting;
};
