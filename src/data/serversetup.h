#pragma once

#include "databaseaccount.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class FbConnection;

// The database user of the PCs on a Firebird server. The administrator runs the setup once
// with SYSDBA's password typed in (never stored): it creates the user (Srp, the server's user
// manager) with exactly the rights the windows and clocklogctl use, and the PCs then connect
// as that user. It has no DDL right, so nobody at a PC can switch a trigger off, and on the
// correction history only SELECT: the history's rows are written by its triggers, which get
// their own INSERT.
namespace ServerSetup {

// One GRANT. Empty grantee: the PCs' user.
struct Grant
{
    QStringList privileges; // SQL words: SELECT, INSERT, UPDATE, DELETE, EXECUTE, USAGE
    QString objectKind;     // "TABLE", "PROCEDURE", "SEQUENCE", "EXCEPTION"
    QString object;
    QString granteeKind = {}; // "TRIGGER" or "PROCEDURE" for a module's own right
    QString grantee = {};
};

// The triggers that write rows of the correction history; each is granted INSERT on it (and
// the history's sequence) when the database has it.
QStringList historyWriters();
// Every right this version gives, for the database's objects as they may be; objects that a
// database lacks are left out by grantStatements().
std::vector<Grant> rights();
// The sequences a procedure draws keys from: its own USAGE, found in the database.
inline constexpr char CardKeyProcedure[] = "STR_GET_CARD_ID";

// The database's objects, by kind ("TABLE", "PROCEDURE", "SEQUENCE", "EXCEPTION", "TRIGGER").
struct Objects
{
    QSet<QString> tables, procedures, sequences, exceptions, triggers;
    // Sequences the card key procedure depends on.
    QStringList cardKeySequences;
    bool has(const QString &kind, const QString &name) const;
};
// Read through the attachment. Throws FbError.
Objects objectsOf(FbConnection &db);
// The grants for the user among the objects there are, as SQL and as the lines the
// administrator is shown, in the same order.
struct Statements
{
    QStringList sql;
    QStringList shown;
};
Statements grantStatements(const QString &user, const Objects &objects);

// Why a user name or password cannot be used; empty when it can. The name becomes an SQL
// identifier and the password a literal of a DDL statement (which takes no parameters), so
// both are held to plain ASCII.
QString userNameRefusal(const QString &user);
QString passwordRefusal(const QString &password);
// SQL text literal: the text in single quotes, quotes doubled.
QString literal(const QString &text);

struct Request
{
    QString attendance; // the attendance database on the server
    QString postal;     // the postal-code database; empty or local: not touched
    DatabaseAccount sysdba;
    QString user;
    QString password;
};
struct Report
{
    bool ok = false;
    QStringList lines; // what was done, for the administrator
    QString failure;
};
// Creates or updates the user and grants its rights. Throws nothing.
Report run(const Request &request);
// Grants the user's rights again (after an upgrade added tables), through an attachment of
// SYSDBA. Throws FbError.
void grantAgain(const QString &location, const DatabaseAccount &sysdba, const QString &user);

// Whether an account is the server's administrator, who needs no setup and may do
// everything.
bool isAdministrator(const DatabaseAccount &account);

} // namespace ServerSetup
