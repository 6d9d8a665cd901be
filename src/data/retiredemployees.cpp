/*
 * Answers which employees, retired ones included, count for a period: as a list to choose from, as
 * an SQL condition for a caller's own statement, and as a yes or no for one employee. The queries
 * run here use the shared statement dm.SQLQ_TMP and replace its text, so a caller must not expect
 * that statement to hold its earlier SQL afterwards.
 */
#include "retiredemployees.h"

#include "tdm_db_m.h"

namespace RetiredEmployees {

QList<CardSheet::Employee> listed(TDM_db_m &dm, bool withRetired)
{
    if (!withRetired)
        return CardSheet::activeEmployees(dm);
    SqlStatement &query = dm.SQLQ_TMP;
    query.setSql(QStringLiteral("SELECT SYAIN_CD, SYAIN_NAME FROM T_SYAIN ORDER BY SYAIN_CD"));
    const FbResult rows = query.open();
    QList<CardSheet::Employee> employees;
    employees.reserve(rows.rows.size());
    for (const QVector<QVariant> &row : rows.rows)
        employees.append({row.value(0).toString(), row.value(1).toString()});
    return employees;
}

QString workedInPeriodCondition()
{
    // The outer parentheses keep the OR together when a caller joins this with AND. The caller's
    // statement has to bind S_DATE and E_DATE.
    return QStringLiteral(
        "(S.TAISYOKU_FLG IS NULL OR EXISTS (SELECT 1 FROM T_CLOCKLOG W WHERE W.SYAIN_ID = T.SYAIN_ID "
        "AND W.CARD_DATE >= :S_DATE AND W.CARD_DATE <= :E_DATE "
        "AND (W.IN_TIME IS NOT NULL OR W.OUT_TIME IS NOT NULL)))");
}

bool hasPunchedCards(TDM_db_m &dm, const QString &code, const QDate &first, const QDate &last)
{
    SqlStatement &query = dm.SQLQ_TMP;
    query.setSql(
        QStringLiteral("SELECT COUNT(*) FROM T_CLOCKLOG W JOIN T_SYAIN S ON S.SYAIN_ID = W.SYAIN_ID "
                       "WHERE S.SYAIN_CD = :SYAIN_CD AND W.CARD_DATE >= :S_DATE AND W.CARD_DATE <= :E_DATE "
                       "AND (W.IN_TIME IS NOT NULL OR W.OUT_TIME IS NOT NULL)"));
    query.setParam(QStringLiteral("SYAIN_CD"), code);
    query.setParam(QStringLiteral("S_DATE"), first);
    query.setParam(QStringLiteral("E_DATE"), last);
    const FbResult rows = query.open();
    // COUNT(*) returns one row holding 0 when no card matches, so the number decides and not the
    // presence of a row.
    return !rows.rows.isEmpty() && rows.rows.first().value(0).toLongLong() > 0;
}

} // namespace RetiredEmployees
