#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The database objects this version of the program knows in an attendance database: what a
// restore may bring in without the administrator confirming it. Whoever adds a trigger,
// procedure, function, package or grant to the data definition adds it here too, so that
// restoring a backup of the new version is not refused by the version itself.
//
// The set is lenient where other installations legitimately differ: a database without the
// correction history (the upgrade adds it), procedure bodies of other installations, the
// owner's and SYSDBA's own rights. It is strict where a planted object would change what is
// stored or recorded: every trigger, every function and package, every right beyond the ones
// the PCs need.
namespace ExpectedMetadata {

struct Trigger
{
    QString name;
    // The table; empty for a database-level trigger.
    QString table;
    // RDB$TRIGGER_TYPE.
    qint64 type = 0;
    // Accepted sources (RDB$TRIGGER_SOURCE from "AS" on), compared with runs of white space
    // taken as one space.
    QStringList sources;
    // Required when this table exists (the trigger belongs to it).
    QString requiredWith;
};

struct Procedure
{
    QString name;
    // Missing from the database: the program cannot work without it.
    bool required = true;
};

// A right (RDB$USER_PRIVILEGES) that may be granted to users and roles other than the owner.
// Grant::object that stands for any object (of a grant to one named grantee).
inline constexpr char AnyObject[] = "*";

struct Grant
{
    // The table, view, procedure, sequence or role the right is on.
    QString object;
    // The privilege letters allowed (S, I, U, D, R, X, G, M).
    QString privileges;
    // Only to this grantee (a trigger that writes for everyone); empty: to anyone.
    QString grantee;
};

struct Set
{
    std::vector<Trigger> triggers;
    std::vector<Procedure> procedures;
    // Stored functions and packages of this program (none so far).
    QStringList functions;
    QStringList packages;
    std::vector<Grant> grants;
    // Roles whose membership is never acceptable (they hold every right).
    QStringList forbiddenRoles;
};

// The objects of the current data definition.
Set attendance();

// Runs of white space as one space, ends trimmed: how a stored source is compared.
QString normalizedSource(const QString &source);

} // namespace ExpectedMetadata
