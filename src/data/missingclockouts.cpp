#include "missingclockouts.h"

#include "recordset.h"
#include "tdm_db_m.h"

namespace MissingClockOuts {

namespace {

// A null, such as MAX() over no cards, becomes an invalid date instead of a converted one.
QDate dateOf(const QVariant &value)
{
    return RecordSet::isNullValue(value) ? QDate() : value.toDateTime().date();
}

} // namespace

QString statement(const Filter &filter)
{
    // The conditions are fixed texts; every value travels as a parameter. The rule asks only
    // whether the employee arrived on a later day, so the subquery looks only after the card's
    // date and takes the first such day: an open card of years ago no longer reads the rest of
    // the employee's history. The period's bounds on C.CARD_DATE let the plan start from an
    // index led by the date where the database has one, and from the table where it has not.
    QString sql = QStringLiteral("SELECT C.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME, C.CARD_DATE, C.IN_TIME, "
                                 "(SELECT MIN(L.CARD_DATE) FROM T_CLOCKLOG L WHERE L.SYAIN_ID = C.SYAIN_ID "
                                 "AND L.CARD_DATE > C.CARD_DATE AND L.IN_TIME IS NOT NULL) AS LATER_ARRIVAL "
                                 "FROM T_CLOCKLOG C LEFT JOIN T_SYAIN S ON S.SYAIN_ID = C.SYAIN_ID "
                                 "WHERE C.IN_TIME IS NOT NULL AND C.OUT_TIME IS NULL");
    if (filter.syainId)
        sql += QStringLiteral(" AND C.SYAIN_ID = :SYAIN_ID");
    if (!filter.code.isEmpty())
        sql += QStringLiteral(" AND S.SYAIN_CD = :SYAIN_CD");
    if (filter.first.isValid())
        sql += QStringLiteral(" AND C.CARD_DATE >= :S_DATE");
    if (filter.last.isValid())
        sql += QStringLiteral(" AND C.CARD_DATE <= :E_DATE");
    if (filter.activeOnly)
        sql += QStringLiteral(" AND S.TAISYOKU_FLG IS NULL");
    sql += QStringLiteral(" ORDER BY S.SYAIN_CD, C.CARD_DATE");

    return sql;
}

QList<Found> find(TDM_db_m &dm, const Filter &filter, const QDate &today, const QDate &arrivingOn)
{
    FbParams params;
    if (filter.syainId)
        params.insert(QStringLiteral("SYAIN_ID"), *filter.syainId);
    if (!filter.code.isEmpty())
        params.insert(QStringLiteral("SYAIN_CD"), filter.code);
    if (filter.first.isValid())
        params.insert(QStringLiteral("S_DATE"), filter.first);
    if (filter.last.isValid())
        params.insert(QStringLiteral("E_DATE"), filter.last);
    const FbResult result = dm.SQLC_DB.query(statement(filter), params);
    const int id = result.columnIndex(QStringLiteral("SYAIN_ID"));
    const int code = result.columnIndex(QStringLiteral("SYAIN_CD"));
    const int name = result.columnIndex(QStringLiteral("SYAIN_NAME"));
    const int date = result.columnIndex(QStringLiteral("CARD_DATE"));
    const int arrival = result.columnIndex(QStringLiteral("IN_TIME"));
    const int later = result.columnIndex(QStringLiteral("LATER_ARRIVAL"));
    QList<Found> found;
    for (const QVector<QVariant> &row : result.rows) {
        Found card;
        card.syainId = row.at(id).toInt();
        card.code = row.at(code).toString();
        card.name = row.at(name).toString();
        card.cardDate = dateOf(row.at(date));
        card.arrival = row.at(arrival).toDateTime();
        // Any arrival after the card's date decides alike, the first one as well as the latest.
        QDate laterArrival = dateOf(row.at(later));
        if (!laterArrival.isValid())
            laterArrival = arrivingOn;
        card.reason = MissingClockOut::reason({card.cardDate, true, false}, laterArrival, today);
        if (card.reason != MissingClockOut::Reason::None)
            found << card;
    }
    return found;
}

QList<Found> fromCards(const QList<WorkingHours::Card> &cards, int syainId, const QDate &first,
                       const QDate &today, const QDate &arrivingOn)
{
    QList<Found> found;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const WorkingHours::Card &card = cards.at(i);
        if (!card.date.isValid() || card.date < first || !card.in.isValid() || card.out.isValid())
            continue;
        // The first arrival on a later card, as the statement's LATER_ARRIVAL.
        QDate laterArrival;
        for (qsizetype j = i + 1; j < cards.size() && !laterArrival.isValid(); ++j)
            if (cards.at(j).date > card.date && cards.at(j).in.isValid())
                laterArrival = cards.at(j).date;
        if (!laterArrival.isValid())
            laterArrival = arrivingOn;
        Found open;
        open.syainId = syainId;
        open.cardDate = card.date;
        open.arrival = card.in;
        open.reason = MissingClockOut::reason({card.date, true, false}, laterArrival, today);
        if (open.reason != MissingClockOut::Reason::None)
            found << open;
    }
    return found;
}

// The comparison is strict, so a card on the day itself does not count. MAX() returns one row even
// without a match; its null becomes the invalid date.
QDate latestArrivalAfter(TDM_db_m &dm, int syainId, const QDate &after)
{
    const FbResult result = dm.SQLC_DB.query(
        QStringLiteral("SELECT MAX(CARD_DATE) AS LATEST_ARRIVAL FROM T_CLOCKLOG "
                       "WHERE SYAIN_ID = :SYAIN_ID AND CARD_DATE > :AFTER AND IN_TIME IS NOT NULL"),
        {{QStringLiteral("SYAIN_ID"), syainId}, {QStringLiteral("AFTER"), after}});
    return dateOf(result.firstValue(QStringLiteral("LATEST_ARRIVAL")));
}

} // namespace MissingClockOuts
