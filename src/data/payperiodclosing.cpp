/*
 * Keeps one row per month in T_SHIME saying whether its pay period is closed or open again, and
 * tells whether a day lies in a closed one. close() and reopen() look at the month's row, name the
 * kind of change for the history's trigger, write the row and commit, all within one transaction.
 * The lookups share one column list, and read() turns their rows into Period values. refusalText()
 * builds the sentence that refuses a change, and refusalIn() finds it again inside a longer error
 * text.
 */
#include "payperiodclosing.h"

#include "cardhistoryschema.h"
#include "closingschema.h"
#include "fbconnection.h"
#include "fbtransaction.h"
#include "recordset.h"

#include <QRegularExpression>

namespace PayPeriodClosing {

namespace {

// read() takes the values by position, and period() describes its columns in this order too. A
// column added or moved here must change in both.
const QString kColumns =
    QStringLiteral("NENGETSU, FIRST_DATE, LAST_DATE, JOUTAI, SHIME_TIME, DB_USER, TANMATSU, RIYUU");

QDate dateOf(const QVariant &value)
{
    if (RecordSet::isNullValue(value))
        return {};
    // The value may hold a plain date or a date with a time; NULL gives an invalid date.
    return value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
}

QString textOf(const QVariant &value)
{
    return RecordSet::isNullValue(value) ? QString() : value.toString().trimmed();
}

QList<Period> read(const FbResult &result)
{
    QList<Period> list;
    for (const QVector<QVariant> &row : result.rows) {
        Period p;
        p.month = textOf(row.value(0));
        p.first = dateOf(row.value(1));
        p.last = dateOf(row.value(2));
        // Any status other than Closed reads as open, including the O that reopen() writes.
        p.closed = textOf(row.value(3)) == QLatin1String(ClosingSchema::Closed);
        p.changedAt = RecordSet::isNullValue(row.value(4)) ? QDateTime() : row.value(4).toDateTime();
        p.user = textOf(row.value(5));
        p.pc = textOf(row.value(6));
        p.reason = textOf(row.value(7));
        list << p;
    }
    return list;
}

// Who and where, as the history's trigger records them.
const QString kUser = QStringLiteral("SUBSTRING(CURRENT_USER FROM 1 FOR 63)");

QString pcExpression()
{
    // The first value that is set wins: the name the client stored in its session, else the
    // address the engine sees, else an empty text, so the result is not NULL.
    return QStringLiteral("SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', '%1'), "
                          "RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), '') FROM 1 FOR 255)")
        .arg(QLatin1String(CardHistorySchema::ClientVariable));
}

// The SET part that stamps a change.
QString stamp()
{
    return QStringLiteral("SHIME_TIME = CURRENT_TIMESTAMP, DB_USER = %1, TANMATSU = %2")
        .arg(kUser, pcExpression());
}

// The history's trigger records what ClockLog made the change as; isql and other clients
// leave it empty.
void markKind(FbConnection &db, const char *kind)
{
    // A USER_TRANSACTION variable lasts until the transaction ends. The call must therefore come
    // inside the same transaction as the change and before it, or the trigger finds nothing when
    // it fires.
    db.query(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', '%1', :K) AS R FROM RDB$DATABASE")
                 .arg(QLatin1String(CardHistorySchema::KindVariable)),
             {{QStringLiteral("K"), QString::fromLatin1(kind)}});
}

} // namespace

QString monthKey(int year, int month)
{
    // Padded with zeros, so that March 2024 is 2024-03 and sorting the keys as text, as periods()
    // does, gives the order of time.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QList<Period> periods(FbConnection &db)
{
    return read(db.query(QStringLiteral("SELECT %1 FROM T_SHIME ORDER BY NENGETSU").arg(kColumns)));
}

std::optional<Period> period(FbConnection &db, const QString &month)
{
    // By its key, one row at most: one exchange with a server. Text bounds wider than the
    // columns, in bytes of the connection's character set.
    const FbResult row =
        db.queryRow(QStringLiteral("SELECT %1 FROM T_SHIME WHERE NENGETSU = :M").arg(kColumns),
                    {{QStringLiteral("M"), month}},
                    {fbColumn(QStringLiteral("NENGETSU"), FieldKind::Text, 64),
                     fbColumn(QStringLiteral("FIRST_DATE"), FieldKind::Date),
                     fbColumn(QStringLiteral("LAST_DATE"), FieldKind::Date),
                     fbColumn(QStringLiteral("JOUTAI"), FieldKind::Text, 16),
                     fbColumn(QStringLiteral("SHIME_TIME"), FieldKind::DateTime),
                     fbColumn(QStringLiteral("DB_USER"), FieldKind::Text, 256),
                     fbColumn(QStringLiteral("TANMATSU"), FieldKind::Text, 1024),
                     fbColumn(QStringLiteral("RIYUU"), FieldKind::Text, 1024)});
    // No such month: a row of nulls.
    if (row.rows.isEmpty() || RecordSet::isNullValue(row.rows.constFirst().value(0)))
        return std::nullopt;
    return read(row).constFirst();
}

std::optional<Period> closedPeriodOf(FbConnection &db, const QDate &day)
{
    // Both bounds belong to the period: one from 2024-02-21 to 2024-03-20 is found for either of
    // these days. Reopened periods do not count.
    const QList<Period> found = read(db.query(
        QStringLiteral("SELECT %1 FROM T_SHIME WHERE JOUTAI = 'C' AND FIRST_DATE <= :D AND LAST_DATE >= :D")
            .arg(kColumns),
        {{QStringLiteral("D"), day}}));
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// False when the month is closed already; its dates and stamp then stay as they were.
bool close(FbConnection &db, const QString &month, const QDate &first, const QDate &last)
{
    FbTransaction transaction(db);
    const std::optional<Period> before = period(db, month);
    if (before && before->closed)
        return false;
    markKind(db, ClosingSchema::ClosingKind);
    const FbParams params{
        {QStringLiteral("M"), month}, {QStringLiteral("S"), first}, {QStringLiteral("E"), last}};
    // A month that was reopened has its row already, so it is updated with the new dates. RIYUU is
    // not touched and keeps the reason of the last reopening.
    if (before)
        db.execute(QStringLiteral("UPDATE T_SHIME SET FIRST_DATE = :S, LAST_DATE = :E, JOUTAI = 'C', %1 "
                                  "WHERE NENGETSU = :M")
                       .arg(stamp()),
                   params);
    else
        db.execute(QStringLiteral("INSERT INTO T_SHIME (NENGETSU, FIRST_DATE, LAST_DATE, JOUTAI, SHIME_TIME, "
                                  "DB_USER, TANMATSU) VALUES (:M, :S, :E, 'C', CURRENT_TIMESTAMP, %1, %2)")
                       .arg(kUser, pcExpression()),
                   params);
    transaction.commit();
    return true;
}

// False when the month has no row or is not closed. Reopening keeps the row and its dates and
// changes the status, the reason and the stamp.
bool reopen(FbConnection &db, const QString &month, const QString &reason)
{
    FbTransaction transaction(db);
    const std::optional<Period> before = period(db, month);
    if (!before || !before->closed)
        return false;
    markKind(db, ClosingSchema::ReopeningKind);
    db.execute(
        QStringLiteral("UPDATE T_SHIME SET JOUTAI = 'O', RIYUU = :R, %1 WHERE NENGETSU = :M").arg(stamp()),
        {{QStringLiteral("M"), month}, {QStringLiteral("R"), reason.left(200)}});
    transaction.commit();
    return true;
}

QString refusalText(const Period &period)
{
    // refusalIn() searches for exactly this shape, the fixed text followed by full-width brackets,
    // so the two must change together.
    return QStringLiteral("%1（%2から%3まで）")
        .arg(ClosingSchema::refusalText(), period.first.toString(Qt::ISODate),
             period.last.toString(Qt::ISODate));
}

QString refusalOfDay(FbConnection &db, const QDate &day)
{
    const std::optional<Period> closed = closedPeriodOf(db, day);
    // An empty string means that no closed period holds the day.
    return closed ? refusalText(*closed) : QString();
}

QString refusalIn(const QString &errorText)
{
    // The bracket part runs to the first closing bracket, so text that follows the sentence in the
    // error is left out. Without a match the result is empty, which tells the caller that the
    // error was another one.
    static const QRegularExpression refusal(ClosingSchema::refusalText() + QStringLiteral("（[^）]*）"));
    const QRegularExpressionMatch match = refusal.match(errorText);
    return match.hasMatch() ? match.captured(0) : QString();
}

} // namespace PayPeriodClosing
