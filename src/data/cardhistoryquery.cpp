/*
 * Reads history rows for a card, an employee, an employee code or a period. Each public function
 * supplies a WHERE clause with its parameters, ordered puts the fixed select list before it and
 * the sort after it, and read turns the rows into CardChange values. The select list and the
 * indexes in read are tied by position alone, so a column moved in one must be moved in the other.
 */
#include "cardhistoryquery.h"

#include "closingschema.h"
#include "fbconnection.h"

namespace CardHistoryQuery {

namespace {

// Ends in a space because ordered appends the WHERE clause directly. New columns belong at the
// end, where they leave the existing indexes in read valid.
const QString kColumns = QStringLiteral(
    "SELECT RIREKI_ID, HENKOU_TIME, HENKOU_KBN, CARD_ID, SYAIN_ID, SYAIN_CD, SYAIN_NAME, CARD_DATE, "
    "OLD_IN_TIME, NEW_IN_TIME, OLD_OUT_TIME, NEW_OUT_TIME, OLD_KYUKEI_TIME, NEW_KYUKEI_TIME, OLD_BIKOU, "
    "NEW_BIKOU, DB_USER, TANMATSU, HENKOU_SYUBETSU, HENKOU_RIYUU, SHIME_NENGETSU, SHIME_LAST_DATE "
    "FROM T_CLOCKLOG_RIREKI ");

QString ordered(const QString &where, Order order)
{
    // The key follows the order in which the server committed the rows' statements; two
    // changes within one clock tick keep their order by it.
    return kColumns + where +
           (order == Order::OldestFirst ? QStringLiteral(" ORDER BY RIREKI_ID")
                                        : QStringLiteral(" ORDER BY RIREKI_ID DESC"));
}

QDateTime dateTime(const QVariant &v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

std::optional<double> hours(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// Keeps a null apart from an empty text, which toString would not.
std::optional<QString> text(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

CardChange::Kind kind(const QString &code)
{
    if (code == QLatin1String("I"))
        return CardChange::Kind::Inserted;
    if (code == QLatin1String("D"))
        return CardChange::Kind::Deleted;
    if (code == QLatin1String(ClosingSchema::HistoryClosed))
        return CardChange::Kind::Closed;
    if (code == QLatin1String(ClosingSchema::HistoryReopened))
        return CardChange::Kind::Reopened;
    // The trigger's 'U' ends here, and so does a code that matches none of the above.
    return CardChange::Kind::Updated;
}

QList<CardChange> read(FbConnection &db, const QString &sql, const FbParams &params)
{
    const FbResult result = db.query(sql, params);
    QList<CardChange> changes;
    changes.reserve(result.rows.size());
    for (const QVector<QVariant> &row : result.rows) {
        // In the order of kColumns.
        CardChange c;
        c.id = row.at(0).toLongLong();
        c.changedAt = dateTime(row.at(1));
        c.kind = kind(row.at(2).toString().trimmed());
        c.cardId = row.at(3).toInt();
        // For a null the member keeps its initial value instead of taking the 0 that toInt would
        // give.
        if (!row.at(4).isNull())
            c.syainId = row.at(4).toInt();
        c.syainCode = row.at(5).toString();
        c.syainName = row.at(6).toString();
        c.cardDate = dateTime(row.at(7)).date();
        // Old and new values alternate in the select list: before takes 8, 10, 12 and 14, after
        // takes 9, 11, 13 and 15.
        c.before = {dateTime(row.at(8)), dateTime(row.at(10)), hours(row.at(12)), text(row.at(14))};
        c.after = {dateTime(row.at(9)), dateTime(row.at(11)), hours(row.at(13)), text(row.at(15))};
        c.user = row.at(16).toString();
        c.pc = row.at(17).toString();
        c.changeKind = row.at(18).toString().trimmed();
        c.reason = row.at(19).toString();
        c.periodMonth = row.at(20).toString().trimmed();
        c.periodLast = dateTime(row.at(21)).date();
        changes << c;
    }
    return changes;
}

// The closing and reopening of the period belong to every employee's history of it.
const QString kPeriodRows =
    QStringLiteral("HENKOU_KBN IN ('%1', '%2')")
        .arg(QLatin1String(ClosingSchema::HistoryClosed), QLatin1String(ClosingSchema::HistoryReopened));

// For 1 to 31 March the parameters are 1 March and 1 April, so the queries must compare with >=
// and <.
FbParams period(const QDate &first, const QDate &last)
{
    // Card dates carry no time of day; the day after the last one bounds them.
    return {{QStringLiteral("S_DATE"), first}, {QStringLiteral("E_DATE"), last.addDays(1)}};
}

} // namespace

QList<CardChange> ofCard(FbConnection &db, int cardId, Order order)
{
    return read(db, ordered(QStringLiteral("WHERE CARD_ID = :CARD_ID"), order),
                {{QStringLiteral("CARD_ID"), cardId}});
}

QList<CardChange> ofEmployee(FbConnection &db, int syainId, const QDate &first, const QDate &last,
                             Order order)
{
    FbParams params = period(first, last);
    params.insert(QStringLiteral("SYAIN_ID"), syainId);
    // AND binds tighter than OR in SQL: without the parentheses the employee's rows would come
    // back for all dates.
    return read(db,
                ordered(QStringLiteral("WHERE (SYAIN_ID = :SYAIN_ID OR %1) AND CARD_DATE >= :S_DATE AND "
                                       "CARD_DATE < :E_DATE")
                            .arg(kPeriodRows),
                        order),
                params);
}

// The subquery goes through the employee's id, so it also finds rows recorded while the present
// holder had another code. The direct comparison finds rows whose employee is no longer in
// T_SYAIN. A row that meets several of the conditions is still returned once.
QList<CardChange> ofCode(FbConnection &db, const QString &code, const QDate &first, const QDate &last,
                         Order order)
{
    FbParams params = period(first, last);
    params.insert(QStringLiteral("SYAIN_CD"), code);
    return read(db,
                ordered(QStringLiteral("WHERE (SYAIN_CD = :SYAIN_CD OR SYAIN_ID IN (SELECT SYAIN_ID FROM "
                                       "T_SYAIN WHERE SYAIN_CD = :SYAIN_CD) OR %1) AND CARD_DATE >= :S_DATE "
                                       "AND CARD_DATE < :E_DATE")
                            .arg(kPeriodRows),
                        order),
                params);
}

// There is no condition on the employee or the kind of change, so closings and reopenings dated
// within the range are included.
QList<CardChange> ofPeriod(FbConnection &db, const QDate &first, const QDate &last, Order order)
{
    return read(db, ordered(QStringLiteral("WHERE CARD_DATE >= :S_DATE AND CARD_DATE < :E_DATE"), order),
                period(first, last));
}

} // namespace CardHistoryQuery
