#include "cardsheet.h"

#include "datetimes.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "payperiod.h"
#include "recordset.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"

#include <optional>

CardSheet::CardSheet(TDM_db_m &dm, TDM_db_lookup &lookup, QObject *parent)
    : QObject(parent), m_dm(dm), m_lookup(lookup)
{}

RecordSet &CardSheet::cards() const
{
    return m_dm.CDS_CLOCKLOG;
}

bool CardSheet::isOpen() const
{
    return m_dm.CDS_CLOCKLOG.isOpen();
}

QString CardSheet::codeOf(const QString &employeeText)
{
    const qsizetype dot = employeeText.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : employeeText.left(dot);
}

QString CardSheet::listText(const QString &code, const QString &name)
{
    return code + QStringLiteral(". ") + name;
}

QList<CardSheet::Employee> CardSheet::activeEmployees(TDM_db_m &dm)
{
    SqlStatement &query = dm.SQLQ_TMP;
    query.setSql(QStringLiteral(
        "SELECT SYAIN_CD, SYAIN_NAME FROM T_SYAIN WHERE TAISYOKU_FLG IS NULL ORDER BY SYAIN_CD"));
    const FbResult rows = query.open();
    QList<Employee> employees;
    employees.reserve(rows.rows.size());
    for (const QVector<QVariant> &row : rows.rows)
        employees.append({row.value(0).toString(), row.value(1).toString()});
    return employees;
}

CardSheet::OpenResult CardSheet::setEmployeeText(const QString &text)
{
    m_employeeText = text;
    return A_DATA_OPEN();
}

int CardSheet::boundYear(int year)
{
    return qBound(FirstYear, year, LastYear);
}

int CardSheet::boundMonth(int month)
{
    return qBound(1, month, 12);
}

CardSheet::OpenResult CardSheet::setYear(int year)
{
    return setYearMonth(year, m_month);
}

CardSheet::OpenResult CardSheet::setMonth(int month)
{
    return setYearMonth(m_year, month);
}

CardSheet::OpenResult CardSheet::setYearMonth(int year, int month)
{
    year = boundYear(year);
    month = boundMonth(month);
    if (year == m_year && month == m_month)
        return isOpen() ? OpenResult::Opened : OpenResult::NothingChosen;
    m_year = year;
    m_month = month;
    emit monthChanged();
    return A_DATA_OPEN();
}

CardSheet::OpenResult CardSheet::A_ZENGETSU()
{
    const PayPeriod::YearMonth before = PayPeriod::previousMonth(m_year, m_month);
    return setYearMonth(before.year, before.month);
}

CardSheet::OpenResult CardSheet::A_YOKUGETSU()
{
    const PayPeriod::YearMonth after = PayPeriod::nextMonth(m_year, m_month);
    return setYearMonth(after.year, after.month);
}

QString CardSheet::monthCaption() const
{
    return QStringLiteral("%1年%2月").arg(m_year).arg(m_month);
}

QDate CardSheet::today() const
{
    return m_today.isValid() ? m_today : DateTimes::nowLocal().date();
}

QPair<int, int> CardSheet::monthContaining(const QDate &day) const
{
    const PayPeriod::YearMonth ym = PayPeriod::monthContaining(day, m_lookup.shimebi());
    return {ym.year, ym.month};
}

int CardSheet::findCard(const QDate &date) const
{
    const RecordSet &set = m_dm.CDS_CLOCKLOG;
    if (!set.isOpen())
        return -1;
    for (int row = 0; row < set.recordCount(); ++row) {
        const QVariant value = set.value(row, QStringLiteral("CARD_DATE"));
        if (!RecordSet::isNullValue(value) && value.toDateTime().date() == date)
            return row;
    }
    return -1;
}

CardSheet::Totals CardSheet::totals() const
{
    Totals totals;
    const RecordSet &set = m_dm.CDS_CLOCKLOG;
    if (!set.isOpen())
        return totals;
    for (int row = 0; row < set.recordCount(); ++row) {
        if (!RecordSet::isNullValue(set.value(row, QStringLiteral("IN_TIME"))))
            ++totals.daysWithArrival;
    }
    totals.work = m_dm.SUM_KINMU_TIME();
    totals.breaks = m_dm.SUM_KYUKEI_TIME();
    totals.actual = m_dm.SUM_JITSUDO_TIME();
    return totals;
}

void CardSheet::close()
{
    m_dm.CDS_CLOCKLOG.close();
}

CardSheet::OpenResult CardSheet::A_DATA_OPEN()
{
    m_fillFailure.clear();
    if (m_employeeText.isEmpty())
        return OpenResult::NothingChosen;
    const std::optional<int> id = m_lookup.syainIdByCode(codeOf(m_employeeText));
    if (!id) {
        close();
        return OpenResult::UnknownEmployee;
    }
    m_syainId = *id;

    RecordSet &set = m_dm.CDS_CLOCKLOG;
    const QString shimebi = m_lookup.shimebi();
    const QDate first = PayPeriod::CALC_START_DATE(m_year, m_month, shimebi);
    const QDate last = PayPeriod::CALC_END_DATE(m_year, m_month, shimebi);

    set.close();
    set.setParam(QStringLiteral("SYAIN_ID"), m_syainId);
    set.setParam(QStringLiteral("S_DATE"), first);
    set.setParam(QStringLiteral("E_DATE"), last);
    // The displays stay detached while the period is filled, so nothing redraws per card.
    set.disableControls();
    try {
        set.open();
        if (!hasEveryDay(first, last)) {
            const OpenResult filled = fillPeriod(first, last);
            if (filled != OpenResult::Opened) {
                set.enableControls();
                if (filled == OpenResult::ApplyFailed)
                    emit applyFailed();
                return filled;
            }
        }
        const int todayRow = findCard(today());
        set.moveTo(todayRow >= 0 ? todayRow : 0);
    } catch (...) {
        set.enableControls();
        throw;
    }
    set.enableControls();
    emit opened();
    return OpenResult::Opened;
}

bool CardSheet::hasEveryDay(const QDate &first, const QDate &last) const
{
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (findCard(day) < 0)
            return false;
    }
    return true;
}

CardSheet::OpenResult CardSheet::fillPeriod(const QDate &first, const QDate &last)
{
    // Another PC that filled the same period at the same moment holds the employee's lock
    // until it commits; a wait that still ends in a conflict is met by filling again, which
    // then finds that PC's cards.
    for (int attempt = 1;; ++attempt) {
        try {
            return fillPeriodLocked(first, last);
        } catch (const FbError &error) {
            if (!error.isLockConflict() || attempt >= kFillAttempts)
                throw;
        }
    }
}

CardSheet::OpenResult CardSheet::fillPeriodLocked(const QDate &first, const QDate &last)
{
    RecordSet &set = m_dm.CDS_CLOCKLOG;
    FbConnection &db = m_dm.SQLC_DB;
    // The lock, the new cards and the re-read share one transaction and one statement: over a
    // network every statement is a round trip, and a key call and an insert per day made a
    // new month wait on sixty of them. A transaction the caller already opened is used as it
    // is and left to the caller.
    std::optional<FbTransaction> transaction;
    if (!db.inTransaction())
        transaction.emplace(db);

    FbResult cards;
    try {
        cards = db.query(fillStatement(), {{QStringLiteral("SYAIN_ID"), m_syainId},
                                           {QStringLiteral("S_DATE"), first},
                                           {QStringLiteral("E_DATE"), last}});
    } catch (const FbError &error) {
        if (error.isLockConflict() || error.isConnectionLost())
            throw;
        // The database refuses the cards themselves: the sheet keeps them unsaved, as any
        // change that could not be written, and the reason is what the user is told.
        m_fillFailure = RecordSet::writeRefusedMessage(error.message());
        if (transaction)
            transaction->rollback();
        insertMissingDays(first, last);
        return OpenResult::ApplyFailed;
    }
    if (cards.rows.isEmpty()) {
        // Deleted at another PC since this PC read its cache: its cards would belong to nobody.
        set.close();
        return OpenResult::UnknownEmployee;
    }
    if (transaction) {
        try {
            transaction->commit();
        } catch (...) {
            // The cards the sheet would hold were never stored: it must not show them.
            set.close();
            throw;
        }
    }
    set.refreshFrom(cards);
    emit m_dm.cardsChanged();
    return OpenResult::Opened;
}

QString CardSheet::fillStatement() const
{
    // The block returns the period's cards with the columns the sheet read them with, so
    // that the rows take the place of the sheet's own.
    QStringList columns;
    for (const FieldDef &field : m_dm.CDS_CLOCKLOG.fields()) {
        if (!field.calculated)
            columns << field.name;
    }
    QStringList outputs;
    QStringList targets;
    for (const QString &column : std::as_const(columns)) {
        outputs << column + QStringLiteral(" TYPE OF COLUMN T_CLOCKLOG.") + column;
        targets << QLatin1Char(':') + column;
    }
    // Filling is serialised per employee on the server: the employee's row stays locked until
    // the transaction ends, so a second PC opening the same period waits and then finds the
    // cards the first one stored (read committed: every card committed before the lock was
    // granted is seen). No constraint on the card table is needed, which other installations
    // share unchanged. The keys come from STR_GET_CARD_ID, the one source of card keys every
    // installation has (how it makes them, a sequence or a generator of any name, is the
    // database's own); a rollback never hands out a key twice.
    return QStringLiteral(
               "EXECUTE BLOCK (FILL_EMPLOYEE INTEGER = :SYAIN_ID, FILL_FIRST TIMESTAMP = :S_DATE, "
               "FILL_LAST TIMESTAMP = :E_DATE) RETURNS (%1) AS "
               "DECLARE FILL_DAY TIMESTAMP; DECLARE FILL_LOCKED INTEGER; DECLARE FILL_KEY INTEGER; "
               "BEGIN "
               "  SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_ID = :FILL_EMPLOYEE WITH LOCK INTO :FILL_LOCKED; "
               "  IF (FILL_LOCKED IS NULL) THEN EXIT; "
               "  FILL_DAY = FILL_FIRST; "
               "  WHILE (FILL_DAY <= FILL_LAST) DO BEGIN "
               "    IF (NOT EXISTS (SELECT 1 FROM T_CLOCKLOG WHERE SYAIN_ID = :FILL_EMPLOYEE "
               "                    AND CARD_DATE = :FILL_DAY)) THEN "
               "    BEGIN "
               "      EXECUTE PROCEDURE STR_GET_CARD_ID RETURNING_VALUES :FILL_KEY; "
               "      INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) "
               "      VALUES (:FILL_KEY, :FILL_EMPLOYEE, :FILL_DAY); "
               "    END "
               "    FILL_DAY = DATEADD(1 DAY TO FILL_DAY); "
               "  END "
               "  FOR SELECT %2 FROM T_CLOCKLOG WHERE SYAIN_ID = :FILL_EMPLOYEE "
               "      AND CARD_DATE >= :FILL_FIRST AND CARD_DATE <= :FILL_LAST ORDER BY CARD_DATE "
               "      INTO %3 DO SUSPEND; "
               "END")
        .arg(outputs.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")),
             targets.join(QStringLiteral(", ")));
}

void CardSheet::insertMissingDays(const QDate &first, const QDate &last)
{
    RecordSet &set = m_dm.CDS_CLOCKLOG;
    // Days without a card get a blank one, placed in date order so that the sheet reads day
    // by day also when only some days were missing.
    int row = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        while (row < set.recordCount() &&
               set.value(row, QStringLiteral("CARD_DATE")).toDateTime().date() < day)
            ++row;
        if (row < set.recordCount() && set.value(row, QStringLiteral("CARD_DATE")).toDateTime().date() == day)
            continue;
        const int cardId = m_dm.STR_GET_CARD_ID();
        if (row < set.recordCount()) {
            set.moveTo(row);
            set.insert();
        } else {
            set.append();
        }
        set.setValue(QStringLiteral("CARD_ID"), cardId);
        set.setValue(QStringLiteral("SYAIN_ID"), m_syainId);
        set.setValue(QStringLiteral("CARD_DATE"), DateTimes::make(day));
        set.post();
    }
}
