/*
 * Keeps one salted password digest in a single table row and turns that row back into a
 * PasswordDigest::Digest. write stores salt and hash as base64 text, and both read paths end in
 * digestOf, which decodes them. The order algorithm, iterations, salt, hash is shared by the
 * select lists, joinedColumnList and digestOf, so they must change together. A failed read counts
 * as having no digest, except that a lost connection is thrown on to the caller.
 */
#include "adminpasswordhash.h"

#include "fbconnection.h"
#include "fberror.h"

namespace AdminPasswordHash {

namespace {
// The one row.
constexpr int kRow = 1;
} // namespace

QStringList statements()
{
    // Salt and hash in base64: the columns are SJIS_0208 text like every other, and ASCII
    // passes through it unchanged.
    return {
        QStringLiteral("CREATE TABLE T_KANRI_HASH ("
                       " HASH_ID SMALLINT NOT NULL PRIMARY KEY,"
                       " ALGORITHM VARCHAR(32) NOT NULL,"
                       " ITERATIONS INTEGER NOT NULL,"
                       " SALT VARCHAR(64) NOT NULL,"
                       " HASH VARCHAR(64) NOT NULL,"
                       " HENKOU_TIME TIMESTAMP,"
                       " DB_USER VARCHAR(63))"),
    };
}

QStringList isqlLines()
{
    // With AUTODDL off isql does not commit each DDL statement by itself, and no COMMIT is added
    // here.
    QStringList lines{QStringLiteral("SET AUTODDL OFF;")};
    for (const QString &statement : statements())
        lines << statement + QLatin1Char(';');
    return lines;
}

std::optional<PasswordDigest::Digest> read(FbConnection &db)
{
    FbResult rows;
    try {
        rows = db.query(QStringLiteral("SELECT ALGORITHM, ITERATIONS, SALT, HASH FROM T_KANRI_HASH "
                                       "WHERE HASH_ID = :ID"),
                        {{QStringLiteral("ID"), kRow}});
    } catch (const FbError &error) {
        if (error.isConnectionLost())
            throw;
        // No such table yet, or no right on it: the company record's password decides, as it
        // does for every other installation.
        return std::nullopt;
    }
    if (rows.rows.isEmpty())
        return std::nullopt;
    return digestOf(rows.rows.first());
}

Stored readWithCompanyPassword(FbConnection &db)
{
    FbResult found;
    try {
        // The company record's first row, as the cache reads it; a bound wider than the
        // column, which another installation may have made longer.
        found =
            db.queryRow(QStringLiteral("SELECT FIRST 1 K.KANRI_PASSWORD, %1 FROM T_KAISYA K %2")
                            .arg(joinedColumns(), join()),
                        {},
                        QList<FbColumn>{fbColumn(QStringLiteral("KANRI_PASSWORD"), FieldKind::Text, 1024)} +
                            joinedColumnList());
    } catch (const FbError &error) {
        if (error.isConnectionLost())
            throw;
        // The joined statement fails as a whole, even if only the company column was the cause, so
        // the digest gets a second try alone.
        return {read(db), std::nullopt};
    }
    const QVector<QVariant> &row = found.rows.constFirst();
    Stored stored;
    // A null column becomes an empty string, so a password that is present means the column was
    // read; nullopt is left to the failure above.
    stored.companyPassword = row.value(0).isNull() ? QString() : row.value(0).toString();
    // Column 0 is the password and the digest is in 1 to 4; mid(1) moves it to the 0 to 3 that
    // digestOf expects.
    stored.digest = digestOf(row.mid(1));
    return stored;
}

QString joinedColumns()
{
    return QStringLiteral(
        "H.ALGORITHM AS HASH_ALGORITHM, H.ITERATIONS AS HASH_ITERATIONS, H.SALT AS HASH_SALT, "
        "H.HASH AS HASH_HASH");
}

QList<FbColumn> joinedColumnList()
{
    // The names are the aliases from joinedColumns. The bounds are four times the declared
    // lengths: 128 for VARCHAR(32), 256 for VARCHAR(64).
    return {fbColumn(QStringLiteral("HASH_ALGORITHM"), FieldKind::Text, 128),
            fbColumn(QStringLiteral("HASH_ITERATIONS"), FieldKind::Integer),
            fbColumn(QStringLiteral("HASH_SALT"), FieldKind::Text, 256),
            fbColumn(QStringLiteral("HASH_HASH"), FieldKind::Text, 256)};
}

// An outer join, so that the company row still comes back when there is no digest row.
QString join()
{
    return QStringLiteral("LEFT JOIN T_KANRI_HASH H ON H.HASH_ID = %1").arg(kRow);
}

std::optional<PasswordDigest::Digest> digestOf(const QVector<QVariant> &four)
{
    // ALGORITHM is NOT NULL in the table, so a null here means that the join found no row.
    if (four.size() < 4 || four.at(0).isNull())
        return std::nullopt;
    PasswordDigest::Digest digest;
    digest.algorithm = four.at(0).toString().trimmed();
    digest.iterations = four.at(1).toInt();
    digest.salt = QByteArray::fromBase64(four.at(2).toString().trimmed().toLatin1());
    digest.hash = QByteArray::fromBase64(four.at(3).toString().trimmed().toLatin1());
    return digest;
}

void write(FbConnection &db, const QString &password)
{
    const PasswordDigest::Digest digest = PasswordDigest::make(password);
    // Matching on HASH_ID makes the first write insert the row and later ones overwrite it.
    db.execute(QStringLiteral("UPDATE OR INSERT INTO T_KANRI_HASH "
                              "(HASH_ID, ALGORITHM, ITERATIONS, SALT, HASH, HENKOU_TIME, DB_USER) "
                              "VALUES (:ID, :A, :N, :S, :H, CURRENT_TIMESTAMP, CURRENT_USER) "
                              "MATCHING (HASH_ID)"),
               {{QStringLiteral("ID"), kRow},
                {QStringLiteral("A"), digest.algorithm},
                {QStringLiteral("N"), digest.iterations},
                {QStringLiteral("S"), QString::fromLatin1(digest.salt.toBase64())},
                {QStringLiteral("H"), QString::fromLatin1(digest.hash.toBase64())}});
}

} // namespace AdminPasswordHash
