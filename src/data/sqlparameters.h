#pragma once

#include <QString>
#include <QStringList>

// Statements are written with named parameters (":SYAIN_ID"); Firebird's SQL takes "?".
// Translates the text once: names outside quotes and comments become "?" and are listed in
// order of appearance (a name used twice appears twice).
struct SqlParameters
{
    QString sql;
    QStringList names;

    static SqlParameters parse(const QString &statement);

private:
    static void translate(const QString &statement, SqlParameters &result);
};
