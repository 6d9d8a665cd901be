/*
 * Lists what is still open in a pay period and gives days without a card a blank one. find turns
 * the month and closing day into a first and last date, gathers obstacles from four sources into
 * one list and sorts it. Forgotten clock-outs must be gathered before the cards lacking one time,
 * because the second pass skips what the first reported. fillMissingCards hands the writing to
 * CardStore, one employee at a time. Both rely on coverage to count the days that have a card, but
 * only the filling includes retired employees.
 */
#include "closingcheck.h"

#include "cardstore.h"
#include "clocklogerror.h"
#include "datetimes.h"
#include "fbconnection.h"
#include "missingclockouts.h"
#include "recordset.h"
#include "tdm_db_m.h"
#include "workingtimereport.h"

#include <algorithm>

namespace ClosingCheck {

namespace {

// A null column becomes an invalid date.
QDate dateOf(const QVariant &value)
{
    return RecordSet::isNullValue(value) ? QDate() : value.toDateTime().date();
}

QString timeOf(const QVariant &value)
{
    return RecordSet::isNullValue(value) ? QString() : DateTimes::timeText(value.toDateTime().time());
}

// The active employees and how many days of the period have a card.
struct Coverage
{
    int syainId = 0;
    QString code;
    QString name;
    // Distinct calendar days, not cards: two cards on the same day count once.
    int days = 0;
};

// withRetired: also a retired employee who has cards in the period (their last month's sheet).
QList<Coverage> coverage(FbConnection &db, const QDate &first, const QDate &last, bool withRetired)
{
    // Reuses the S_DATE and E_DATE parameters of the main query, so the bound values stay the same
    // with or without this part.
    const QString retired =
        withRetired
            ? QStringLiteral(" OR EXISTS (SELECT 1 FROM T_CLOCKLOG W WHERE W.SYAIN_ID = S.SYAIN_ID AND "
                             "W.CARD_DATE >= :S_DATE AND W.CARD_DATE < :E_DATE)")
            : QString();
    // The upper bound is exclusive and one day past the last, so a card stamped with a time of day
    // on the last day still counts: for a period ending on the 31st, E_DATE is the 1st. The
    // optional OR stands unbracketed because it joins the only other condition; an AND added to
    // this WHERE would need brackets around the pair.
    const FbResult result = db.query(
        QStringLiteral(
            "SELECT S.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME, (SELECT COUNT(DISTINCT CAST(C.CARD_DATE AS "
            "DATE)) FROM T_CLOCKLOG C WHERE C.SYAIN_ID = S.SYAIN_ID AND C.CARD_DATE >= :S_DATE AND "
            "C.CARD_DATE < :E_DATE) AS N FROM T_SYAIN S WHERE S.TAISYOKU_FLG IS NULL%1 ORDER BY "
            "S.SYAIN_CD")
            .arg(retired),
        {{QStringLiteral("S_DATE"), first}, {QStringLiteral("E_DATE"), last.addDays(1)}});
    QList<Coverage> list;
    // Read by position, so the order of the SELECT list must match the fields of Coverage.
    for (const QVector<QVariant> &row : result.rows)
        list << Coverage{row.at(0).toInt(), row.at(1).toString(), row.at(2).toString(), row.at(3).toInt()};
    return list;
}

} // namespace

QString kindCaption(Kind kind)
{
    switch (kind) {
    case Kind::ForgottenClockOut:
        return QStringLiteral("退勤打刻漏れ");
    case Kind::IncompleteCard:
        return QStringLiteral("不完全なカード");
    case Kind::MissingCards:
        return QStringLiteral("カードのない日");
    case Kind::Agreement:
        return QStringLiteral("36協定");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QList<Obstacle> find(TDM_db_m &dm, const PayPeriod::YearMonth &month, const QString &shimebi,
                     const QDate &today)
{
    FbConnection &db = dm.SQLC_DB;
    const QDate first = PayPeriod::CALC_START_DATE(month.year, month.month, shimebi);
    const QDate last = PayPeriod::CALC_END_DATE(month.year, month.month, shimebi);
    QList<Obstacle> found;

    MissingClockOuts::Filter filter;
    filter.first = first;
    filter.last = last;
    QList<QPair<QString, QDate>> forgotten;
    for (const MissingClockOuts::Found &f : MissingClockOuts::find(dm, filter, today)) {
        found << Obstacle{
            Kind::ForgottenClockOut, f.code, f.name, f.cardDate,
            QStringLiteral("出勤 %1、退勤時刻がありません").arg(DateTimes::timeText(f.arrival.time()))};
        // Remembered by employee code and day, the key by which the next pass recognises cards
        // already reported.
        forgotten << qMakePair(f.code, f.cardDate);
    }

    // A card with only one of its two times, apart from the forgotten clock-outs above.
    const FbResult open = db.query(
        QStringLiteral(
            "SELECT S.SYAIN_CD, S.SYAIN_NAME, C.CARD_DATE, C.IN_TIME, C.OUT_TIME FROM T_CLOCKLOG C "
            "JOIN T_SYAIN S ON S.SYAIN_ID = C.SYAIN_ID WHERE C.CARD_DATE >= :S_DATE AND C.CARD_DATE < "
            ":E_DATE AND ((C.IN_TIME IS NULL AND C.OUT_TIME IS NOT NULL) OR (C.IN_TIME IS NOT NULL "
            "AND C.OUT_TIME IS NULL)) ORDER BY S.SYAIN_CD, C.CARD_DATE"),
        {{QStringLiteral("S_DATE"), first}, {QStringLiteral("E_DATE"), last.addDays(1)}});
    for (const QVector<QVariant> &row : open.rows) {
        const QString code = row.at(0).toString();
        const QDate day = dateOf(row.at(2));
        if (forgotten.contains(qMakePair(code, day)))
            continue;
        // The query returns only cards with exactly one time null, so a missing arrival means the
        // leaving time is there to show, and the other way round.
        const bool noArrival = RecordSet::isNullValue(row.at(3));
        found << Obstacle{Kind::IncompleteCard, code, row.at(1).toString(), day,
                          noArrival ? QStringLiteral("退勤 %1、出勤時刻がありません").arg(timeOf(row.at(4)))
                                    : QStringLiteral("出勤 %1、まだ退勤していません").arg(timeOf(row.at(3)))};
    }

    // Both ends belong to the period: from the 1st to the 31st daysTo gives 30, so 31 days.
    const int days = int(first.daysTo(last)) + 1;
    for (const Coverage &c : coverage(db, first, last, false)) {
        // With 28 covered days out of 31 the employee gets one entry for 3 days, without a date,
        // instead of one entry per day.
        if (c.days < days)
            found << Obstacle{
                Kind::MissingCards,
                c.code,
                c.name,
                {},
                QStringLiteral("%1日分（締めるときに空のカードを作ります）").arg(days - c.days)};
    }

    for (const WorkingTimeReport::AgreementLine &line : WorkingTimeReport::agreement(db, month, shimebi)) {
        const AgreementMonitor::Status status = line.figures.status;
        // Other statuses are left out, so a mere approach to the limits is not listed.
        if (status != AgreementMonitor::Status::Over && status != AgreementMonitor::Status::Violation)
            continue;
        found << Obstacle{Kind::Agreement,
                          line.employee.code,
                          line.employee.name,
                          {},
                          AgreementMonitor::statusLabel(status) + QStringLiteral("：") +
                              line.figures.reasons.join(QStringLiteral("、"))};
    }
    // Kinds sort by their order in the enumeration, so reordering Kind reorders the list. Entries
    // without a date compare equal on it and keep the order in which they were added.
    std::stable_sort(found.begin(), found.end(), [](const Obstacle &a, const Obstacle &b) {
        if (a.kind != b.kind)
            return int(a.kind) < int(b.kind);
        if (a.code != b.code)
            return a.code < b.code;
        return a.date < b.date;
    });
    return found;
}

// Each employee is filled in a transaction of its own. When an exception ends the loop, the cards
// made for earlier employees stay stored, and a later call passes over those employees because
// their days are then covered.
int fillMissingCards(TDM_db_m &dm, const QDate &first, const QDate &last)
{
    FbConnection &db = dm.SQLC_DB;
    const int days = int(first.daysTo(last)) + 1;
    int made = 0;
    // A retired employee's last month is filled too, so that its sheet opens whole once closed.
    for (const Coverage &c : coverage(db, first, last, true)) {
        // A fully covered employee is passed over without taking the lock.
        if (c.days >= days)
            continue;
        // The card sheet's own fill: the same lock, keys and blank cards.
        const CardStore::Period period =
            CardStore(db).fillPeriod(c.syainId, first, last, {QStringLiteral("CARD_ID")});
        if (period.outcome == CardStore::Outcome::Conflict)
            continue; // deleted meanwhile: nobody's cards to make
        if (period.outcome != CardStore::Outcome::Stored)
            throw ClockLogError(period.message);
        made += int(period.cards.rows.size()) - c.days;
    }
    return made;
}

} // namespace ClosingCheck
