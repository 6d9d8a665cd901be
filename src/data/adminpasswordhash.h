#pragma once

#include "fbcolumn.h"
#include "passworddigest.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class FbConnection;

// The salted hash of the administrator password in a table of ClockLog's own, T_KANRI_HASH
// (one row). T_KAISYA.KANRI_PASSWORD stays as it was, because other installations check it;
// this program checks the hash whenever there is a row, and writes the row each time the
// password is set through it.
namespace AdminPasswordHash {

inline constexpr char Table[] = "T_KANRI_HASH";

// The table, for new databases.
QStringList statements();
// The same as an isql script for the schema upgrade.
QStringList isqlLines();

// The stored digest; nothing when there is no row, no table (a database the upgrade has not
// reached) or no right to read it. Throws FbError when the connection is lost.
std::optional<PasswordDigest::Digest> read(FbConnection &db);
// The digest and, read in the same exchange, the company record's password (its first
// row's KANRI_PASSWORD), which decides where there is no digest. When the two cannot be read
// together (no table, no right on it) the digest is nothing and so is the password: the
// caller reads that on its own. Throws FbError when the connection is lost.
struct Stored
{
    std::optional<PasswordDigest::Digest> digest;
    std::optional<QString> companyPassword;
};
Stored readWithCompanyPassword(FbConnection &db);
// For a statement on the company record that reads the digest in the same exchange: its
// four columns (HASH_ALGORITHM, HASH_ITERATIONS, HASH_SALT, HASH_HASH) for the select list,
// and the join that brings them (the company record aliased as written in the FROM clause).
QString joinedColumns();
QString join();
// Those four columns, for FbConnection::queryRow.
QList<FbColumn> joinedColumnList();
// The digest from those four values, in that order; nothing when there is no row.
std::optional<PasswordDigest::Digest> digestOf(const QVector<QVariant> &four);
// Stores a new digest of the password (a fresh salt) in a transaction of its own, or in the
// connection's open one. Throws FbError.
void write(FbConnection &db, const QString &password);

} // namespace AdminPasswordHash
