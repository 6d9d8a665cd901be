/*
 * Loads one employee's pay period into the CDS_CLOCKLOG record set of TDM_db_m and keeps the
 * chosen employee and month beside it. Choosing an employee or changing the month leads to
 * A_DATA_OPEN(), which looks up the employee, works out the period's dates, reads the cards and
 * has CardStore create those for days without one. findCard() and totals() then work on that same
 * record set, so what they answer depends on the last opening. Results come back both as an
 * OpenResult and as signals, while database errors pass through as exceptions.
 */
#include "cardsheet.h"

#include "cardstore.h"
#include "datetimes.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "missingclockouts.h"
#include "payperiod.h"
#include "recordset.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"

#include <iterator>
#include <optional>

namespace {

// The card sheet's statement (TDM_db_m's CDS_CLOCKLOG) with one column more, the last: the
// latest day after the period on which the employee arrived.
// The arrival is a derived table of one row, asked once rather than once per card.
const QString kCardsAndArrivalAfter =
    QStringLiteral("SELECT C.*, A.ARRIVAL_AFTER_PERIOD FROM (SELECT MAX(L.CARD_DATE) AS ARRIVAL_AFTER_PERIOD "
                   "FROM T_CLOCKLOG L "
                   "WHERE L.SYAIN_ID = :SYAIN_ID AND L.CARD_DATE > :E_DATE AND L.IN_TIME IS NOT NULL) A "
                   "CROSS JOIN T_CLOCKLOG C WHERE C.SYAIN_ID = :SYAIN_ID AND C.CARD_DATE >= :S_DATE AND "
                   "C.CARD_DATE <= :E_DATE "
                   "ORDER BY C.CARD_DATE");

} // namespace

// Both references are kept for the object's whole life, so the data module and the lookup must
// outlive it. Nothing is opened here; the state starts at January 2000 with no employee.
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

// Undoes listText() as long as the code itself has no dot: "0012. A. B" gives "0012", since only
// the first dot counts.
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
    // Stored before the opening, so the text stays even when the code proves unknown, and a later
    // change of month looks it up again.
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
    // Compared after bounding: at December 2100 a request for December 2101 becomes 2100 again and
    // counts as no change, so nothing is re-read and no signal goes out.
    if (year == m_year && month == m_month)
        return isOpen() ? OpenResult::Opened : OpenResult::NothingChosen;
    m_year = year;
    m_month = month;
    // Sent before the opening, so a listener sees the new month while the record set still holds
    // the old period's cards.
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
    // The clock is read on each call, so the day moves on at midnight in a program left running.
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
        // Only the date part is compared, and a null date is passed over rather than converted.
        // With two cards on one day the first row wins.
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
    const QString cardId = QStringLiteral("CARD_ID");
    // An editor that is closed or has no current row has no values to offer, so the stored cards
    // count alone.
    const bool edited = m_editedCard && m_editedCard->isOpen() && m_editedCard->currentRow() >= 0;
    const QVariant editedId = edited ? m_editedCard->value(cardId) : QVariant();
    auto add = [](double &sum, const QVariant &value) {
        if (!RecordSet::isNullValue(value))
            sum += value.toDouble();
    };
    for (int row = 0; row < set.recordCount(); ++row) {
        // Matched by key rather than by row, so an edited card outside the opened period replaces
        // nothing. With stored work times of 8.0, 7.5 and null the sum is 15.5; once the editor
        // holds 8.0 for the third card it is 23.5.
        const bool isEdited = edited && set.value(row, cardId) == editedId;
        auto value = [&](const QString &field) {
            return isEdited ? m_editedCard->value(field) : set.value(row, field);
        };
        if (!RecordSet::isNullValue(value(QStringLiteral("IN_TIME"))))
            ++totals.daysWithArrival;
        add(totals.work, value(QStringLiteral("KINMU_TIME")));
        add(totals.breaks, value(QStringLiteral("KYUKEI_TIME")));
        add(totals.actual, value(QStringLiteral("JITSUDO_TIME")));
    }
    return totals;
}

void CardSheet::setEditedCard(const RecordSet *card)
{
    // Drops every connection from the old card, the destroyed handler included. Without this,
    // setting the same card twice would report each change twice.
    if (m_editedCard)
        disconnect(m_editedCard, nullptr, this, nullptr);
    m_editedCard = card;
    if (card) {
        connect(card, &RecordSet::rowChanged, this, &CardSheet::editedCardChanged);
        connect(card, &RecordSet::stateChanged, this, &CardSheet::editedCardChanged);
        connect(card, &RecordSet::reset, this, &CardSheet::editedCardChanged);
        // The pointer is not owned, so it must be cleared when the editor's record set dies, or
        // totals() would read a deleted object. The handler only compares the captured address and
        // never follows it.
        connect(card, &QObject::destroyed, this, [this, card] {
            if (m_editedCard == card) {
                m_editedCard = nullptr;
                emit editedCardChanged();
            }
        });
    }
    emit editedCardChanged();
}

void CardSheet::close()
{
    m_dm.CDS_CLOCKLOG.close();
}

CardSheet::OpenResult CardSheet::A_DATA_OPEN()
{
    // Cleared ahead of every return, so the text can only describe this opening.
    m_fillFailure.clear();
    if (m_employeeText.isEmpty())
        return OpenResult::NothingChosen;
    const std::optional<int> id = m_lookup.syainIdByCode(codeOf(m_employeeText));
    if (!id) {
        close();
        return OpenResult::UnknownEmployee;
    }
    // Must be set before the cards are read, because fillPeriod() takes the employee from this
    // member.
    m_syainId = *id;

    RecordSet &set = m_dm.CDS_CLOCKLOG;
    const QString shimebi = m_lookup.shimebi();
    const QDate first = PayPeriod::CALC_START_DATE(m_year, m_month, shimebi);
    const QDate last = PayPeriod::CALC_END_DATE(m_year, m_month, shimebi);

    set.close();
    // The remembered arrival belongs to the previous period. The flag stays false when the read
    // below returns no card, and arrivalAfterPeriod() then asks separately.
    m_arrivalAfterKnown = false;
    set.setParam(QStringLiteral("SYAIN_ID"), m_syainId);
    set.setParam(QStringLiteral("S_DATE"), first);
    set.setParam(QStringLiteral("E_DATE"), last);
    // The displays stay detached while the period is filled, so nothing redraws per card.
    set.disableControls();
    try {
        // The cards as the set's own statement reads them, and the latest arrival after the
        // period in the same round trip.
        FbResult read = m_dm.SQLC_DB.query(kCardsAndArrivalAfter, set.params());
        // The arrival is the last column: taken off, the rest is the set's own.
        const int later = int(read.columns.size()) - 1;
        // The cross join repeats the arrival on every card, so the first row is enough; a period
        // without cards has no row to carry it.
        if (!read.rows.isEmpty()) {
            const QVariant day = read.rows.constFirst().at(later);
            m_arrivalAfter = RecordSet::isNullValue(day) ? QDate() : day.toDateTime().date();
            m_arrivalAfterKnown = true;
        }
        read.columns.removeLast();
        for (QVector<QVariant> &row : read.rows)
            row.removeLast();
        // The fractions are keyed by row and column, so those of the removed column must go too.
        // Being the last one, its removal shifts no other index: of eleven columns, index 10 goes
        // and 0 to 9 stay valid.
        for (auto it = read.finerFractions.begin(); it != read.finerFractions.end();)
            it = it.key().second == later ? read.finerFractions.erase(it) : std::next(it);
        set.openWith(read);
        if (!hasEveryDay(first, last)) {
            const OpenResult filled = fillPeriod(first, last);
            if (filled != OpenResult::Opened) {
                // This return bypasses both the catch block and the normal end, so the displays
                // are re-attached here, before anyone hears of the failure.
                set.enableControls();
                if (filled == OpenResult::ApplyFailed)
                    emit applyFailed();
                return filled;
            }
        }
        const int todayRow = findCard(today());
        // A period that does not contain today starts at its first card.
        set.moveTo(todayRow >= 0 ? todayRow : 0);
    } catch (...) {
        set.enableControls();
        throw;
    }
    set.enableControls();
    emit opened();
    return OpenResult::Opened;
}

QDate CardSheet::arrivalAfterPeriod()
{
    if (!m_arrivalAfterKnown && m_dm.CDS_CLOCKLOG.isOpen()) {
        // The end date comes from the set's own parameter, so the answer fits the cards that were
        // read, not a month chosen since.
        m_arrivalAfter = MissingClockOuts::latestArrivalAfter(
            m_dm, m_syainId, m_dm.CDS_CLOCKLOG.param(QStringLiteral("E_DATE")).toDate());
        m_arrivalAfterKnown = true;
    }
    return m_arrivalAfter;
}

bool CardSheet::hasEveryDay(const QDate &first, const QDate &last) const
{
    // Both end days are included, and the first day without a card ends the search.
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
            // With two attempts, a conflict on the first is tried again and one on the second
            // reaches the caller. Any other error, such as a lost connection, is thrown at once.
            if (!error.isLockConflict() || attempt >= kFillAttempts)
                throw;
        }
    }
}

CardSheet::OpenResult CardSheet::fillPeriodLocked(const QDate &first, const QDate &last)
{
    RecordSet &set = m_dm.CDS_CLOCKLOG;
    QStringList columns;
    for (const FieldDef &field : set.fields()) {
        // CardStore writes each name into its statement as a column of T_CLOCKLOG, which a
        // calculated field is not.
        if (!field.calculated)
            columns << field.name;
    }
    const CardStore::Period period = CardStore(m_dm.SQLC_DB).fillPeriod(m_syainId, first, last, columns);
    switch (period.outcome) {
    case CardStore::Outcome::Stored:
        break;
    case CardStore::Outcome::Conflict:
        // Deleted at another PC since this PC read its cache: its cards would belong to nobody.
        set.close();
        return OpenResult::UnknownEmployee;
    default:
        // The database refuses the cards themselves: the sheet shows the cards it holds, days
        // without one stay off it, and nothing waits to be written later. The reason is what
        // the user is told.
        m_fillFailure = period.message;
        return OpenResult::ApplyFailed;
    }
    // The fill returns all cards of the period, old and new, so they replace the set's rows
    // without a second read.
    set.refreshFrom(period.cards);
    // Sent only after a fill; an opening that finds every day present does not announce a change.
    emit m_dm.cardsChanged();
    return OpenResult::Opened;
}
