/*
 * Turns stored cards, rules and holidays into working-time summaries and agreement figures, for a
 * group of employees or for one. A pay period is first turned into dates, then the rules decide
 * how far back the cards are needed, and the hours are computed over that whole span before they
 * are summed per period. The card sheet's figures are split in two: sheetContext does the database
 * reading once, and sheetFigures calculates from that context and the sheet's present cards alone.
 * The functions share no state beyond the connection and the values passed between them.
 */
#include "workingtimereport.h"

#include "fbconnection.h"
#include "recordset.h"
#include "workingtimestore.h"

#include <QHash>

namespace WorkingTimeReport {

namespace {

// Null hours stay apart from zero hours, so a card without a calculated time is not taken for one
// of no length.
std::optional<double> hoursOf(const QVariant &value)
{
    if (RecordSet::isNullValue(value))
        return std::nullopt;
    return value.toDouble();
}

// An invalid QDateTime stands for a missing punch; agreementWithCards tests for it with isValid().
QDateTime timeOf(const QVariant &value)
{
    return RecordSet::isNullValue(value) ? QDateTime() : value.toDateTime();
}

// Both days belong to the range.
struct Range
{
    QDate first;
    QDate last;
};

// The month names a pay period, whose first and last day depend on the closing day and need not be
// those of the calendar month.
Range periodOf(const PayPeriod::YearMonth &month, const QString &shimebi)
{
    return {PayPeriod::CALC_START_DATE(month.year, month.month, shimebi),
            PayPeriod::CALC_END_DATE(month.year, month.month, shimebi)};
}

// The employees to report, in code order: one statement.
QList<Employee> employees(FbConnection &db, const Range &period, const Scope &scope)
{
    QString sql = QStringLiteral("SELECT S.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME FROM T_SYAIN S");
    FbParams params;
    // An employee asked for by code is listed without looking at retirement or cards, so a retired
    // one appears even with an empty period.
    if (scope.code) {
        sql += QStringLiteral(" WHERE S.SYAIN_CD = :SYAIN_CD");
        params.insert(QStringLiteral("SYAIN_CD"), *scope.code);
    } else {
        // A retired employee still has his last period paid.
        sql += QStringLiteral(
            " WHERE S.TAISYOKU_FLG IS NULL OR EXISTS (SELECT 1 FROM T_CLOCKLOG C "
            "WHERE C.SYAIN_ID = S.SYAIN_ID AND C.CARD_DATE >= :S_DATE AND C.CARD_DATE <= :E_DATE "
            "AND (C.IN_TIME IS NOT NULL OR C.OUT_TIME IS NOT NULL))");
        // These parameters are added only in this branch, because the statement names the dates
        // only here.
        params.insert(QStringLiteral("S_DATE"), period.first);
        params.insert(QStringLiteral("E_DATE"), period.last);
    }
    sql += QStringLiteral(" ORDER BY S.SYAIN_CD");
    const FbResult result = db.query(sql, params);
    const int id = result.columnIndex(QStringLiteral("SYAIN_ID"));
    const int code = result.columnIndex(QStringLiteral("SYAIN_CD"));
    const int name = result.columnIndex(QStringLiteral("SYAIN_NAME"));
    QList<Employee> list;
    for (const QVector<QVariant> &row : result.rows)
        list.append({row.at(id).toInt(), row.at(code).toString(), row.at(name).toString()});
    return list;
}

} // namespace

// S_DATE and E_DATE are always needed, SYAIN_CD only with a code in the scope and SYAIN_ID only
// with oneSyainId. Whoever runs the statement has to supply exactly this set, as cards() does.
QString cardsStatement(const Scope &scope, bool oneSyainId)
{
    // One employee's cards are found through the employee: joined, not asked with IN, whose
    // subquery the optimizer cannot turn into a key of the per-employee index, so that it
    // would read the period of every employee (a year of them for the agreement monitor).
    QString sql = QStringLiteral(
        "SELECT C.SYAIN_ID, C.CARD_DATE, C.IN_TIME, C.OUT_TIME, C.KINMU_TIME, C.KYUKEI_TIME, C.JITSUDO_TIME "
        "FROM T_CLOCKLOG C");
    if (scope.code)
        sql += QStringLiteral(" JOIN T_SYAIN S ON S.SYAIN_ID = C.SYAIN_ID AND S.SYAIN_CD = :SYAIN_CD");
    // A card with neither an arrival nor a departure time is left out; one of the two is enough.
    sql += QStringLiteral(" WHERE C.CARD_DATE >= :S_DATE AND C.CARD_DATE <= :E_DATE "
                          "AND (C.IN_TIME IS NOT NULL OR C.OUT_TIME IS NOT NULL)");
    if (oneSyainId)
        sql += QStringLiteral(" AND C.SYAIN_ID = :SYAIN_ID");
    // cards() appends the rows as they come, so this order is what gives each employee a list in
    // date order.
    sql += QStringLiteral(" ORDER BY C.SYAIN_ID, C.CARD_DATE, C.IN_TIME");
    return sql;
}

namespace {

// Where a result holds what a working-hours card is made of.
struct CardColumns
{
    // The positions are looked up by name, so the same code reads the short column list of
    // cardsStatement and the SELECT * of agreementWithCards.
    explicit CardColumns(const FbResult &result)
        : date(result.columnIndex(QStringLiteral("CARD_DATE"))),
          in(result.columnIndex(QStringLiteral("IN_TIME"))),
          out(result.columnIndex(QStringLiteral("OUT_TIME"))),
          work(result.columnIndex(QStringLiteral("KINMU_TIME"))),
          brk(result.columnIndex(QStringLiteral("KYUKEI_TIME"))),
          actual(result.columnIndex(QStringLiteral("JITSUDO_TIME")))
    {}
    // Nothing for a row without a card date.
    std::optional<WorkingHours::Card> cardOf(const QVector<QVariant> &row) const
    {
        if (RecordSet::isNullValue(row.at(date)))
            return std::nullopt;
        // Only the day of CARD_DATE is kept, so comparisons with a period's limits do not depend
        // on a time of day.
        return card(row.at(date).toDateTime().date(), row.at(in), row.at(out), row.at(work), row.at(brk),
                    row.at(actual));
    }

    // Column positions in the result given to the constructor; they hold for rows of that result
    // only.
    int date;
    int in;
    int out;
    int work;
    int brk;
    int actual;
};

// The punched cards of first..last by employee, in date order: one statement.
QHash<int, QList<WorkingHours::Card>> cards(FbConnection &db, const QDate &first, const QDate &last,
                                            const Scope &scope, std::optional<int> syainId = std::nullopt)
{
    const QString sql = cardsStatement(scope, syainId.has_value());
    FbParams params{{QStringLiteral("S_DATE"), first}, {QStringLiteral("E_DATE"), last}};
    // The conditions mirror those in cardsStatement and have to change together with them.
    if (scope.code)
        params.insert(QStringLiteral("SYAIN_CD"), *scope.code);
    if (syainId)
        params.insert(QStringLiteral("SYAIN_ID"), *syainId);
    const FbResult result = db.query(sql, params);
    const int id = result.columnIndex(QStringLiteral("SYAIN_ID"));
    const CardColumns columns(result);
    // An employee without punched cards gets no entry. The callers read with value(), which then
    // gives an empty list.
    QHash<int, QList<WorkingHours::Card>> byEmployee;
    for (const QVector<QVariant> &row : result.rows)
        if (const std::optional<WorkingHours::Card> c = columns.cardOf(row))
            byEmployee[row.at(id).toInt()].append(*c);
    return byEmployee;
}

} // namespace

// The one place where database values become a card, so that null is treated alike for every
// source.
WorkingHours::Card card(const QDate &date, const QVariant &in, const QVariant &out, const QVariant &work,
                        const QVariant &brk, const QVariant &actual)
{
    WorkingHours::Card c;
    c.date = date;
    c.in = timeOf(in);
    c.out = timeOf(out);
    c.workHours = hoursOf(work);
    c.breakHours = hoursOf(brk);
    c.actualHours = hoursOf(actual);
    return c;
}

// An unknown code gives nothing instead of an error. Retirement is not looked at.
std::optional<Employee> employee(FbConnection &db, const QString &code)
{
    const FbResult result = db.query(
        QStringLiteral("SELECT SYAIN_ID, SYAIN_CD, SYAIN_NAME FROM T_SYAIN WHERE SYAIN_CD = :SYAIN_CD"),
        {{QStringLiteral("SYAIN_CD"), code}});
    if (result.rows.isEmpty())
        return std::nullopt;
    return Employee{result.firstValue(QStringLiteral("SYAIN_ID")).toInt(),
                    result.firstValue(QStringLiteral("SYAIN_CD")).toString(),
                    result.firstValue(QStringLiteral("SYAIN_NAME")).toString()};
}

QList<SummaryLine> summaries(FbConnection &db, const PayPeriod::YearMonth &month, const QString &shimebi,
                             const Scope &scope)
{
    const Range period = periodOf(month, shimebi);
    // The rules and the holidays in one statement: the week's start follows from the rules,
    // so the holidays are read from the earliest it can be (six days before the period).
    const WorkingTimeStore::RulesAndHolidays read =
        WorkingTimeStore::readRulesAndHolidays(db, period.first.addDays(-6).year(), period.last.year());
    // The week's start is a setting, so the rules have to be read before the first day of cards is
    // known.
    const WorkingTimeRules &rules = read.rules;
    // The week's days before the period count towards its weekly limit.
    const QDate from = WorkingHours::weekStart(period.first, rules);
    // For a period from 1 January the holidays were read from the year of 26 December on. If the
    // week starts on 1 January itself, the calendar needs only the new year.
    const HolidayCalendar calendar = read.calendar(from.year(), period.last.year());
    const QHash<int, QList<WorkingHours::Card>> all = cards(db, from, period.last, scope);
    QList<SummaryLine> lines;
    for (const Employee &employee : employees(db, period, scope)) {
        // Without cards this list is empty, and the employee still gets a line.
        const QList<WorkingHours::Card> own = all.value(employee.syainId);
        const QList<WorkingHours::CardHours> hours = WorkingHours::compute(own, rules, calendar);
        // The hours were computed with the days before the period, but only the days from first to
        // last are summed.
        lines.append({employee, WorkingHours::summarize(own, hours, period.first, period.last)});
    }
    return lines;
}

namespace {

// What an agreement of the month reads besides the cards: the rules, the months they make the
// monitor look at, and the calendar from the week before the first of them.
struct AgreementRange
{
    // The rules stand at the start of the chain: they give the months, the months give the ranges,
    // and the first range gives the day to read from.
    WorkingTimeRules rules;
    QList<PayPeriod::YearMonth> months;
    // Runs parallel to months: ranges.at(i) holds the days of months.at(i).
    QList<Range> ranges;
    // The start of the week holding the first range's first day, which can lie before that range.
    QDate from;
    HolidayCalendar calendar;
};

AgreementRange agreementRange(FbConnection &db, const PayPeriod::YearMonth &month, const QString &shimebi)
{
    // The months follow from the rules, so the holidays are read for the most the rules can
    // ask (a year of months and the week before them) in the rules' own statement.
    const QDate yearBack = QDate(month.year, month.month, 1).addMonths(-11);
    // For March 2025 yearBack is April 2024, which makes twelve periods with March itself. Six
    // more days back cover every possible start of the first week.
    const QDate earliest = periodOf({yearBack.year(), yearBack.month()}, shimebi).first.addDays(-6);
    const Range current = periodOf(month, shimebi);
    const WorkingTimeStore::RulesAndHolidays read =
        WorkingTimeStore::readRulesAndHolidays(db, earliest.year(), current.last.year());
    AgreementRange range;
    range.rules = read.rules;
    // The code below and the callers take the first entry as the oldest month and the last as the
    // month asked for, so the list must not be empty and has to be in that order.
    range.months = AgreementMonitor::monthsNeeded(month, range.rules);
    for (const PayPeriod::YearMonth &m : range.months)
        range.ranges.append(periodOf(m, shimebi));
    range.from = WorkingHours::weekStart(range.ranges.first().first, range.rules);
    range.calendar = read.calendar(range.from.year(), range.ranges.last().last.year());
    return range;
}

// The hours are computed once over the whole span and then summed for each range. A week that
// crosses from one period into the next is thus seen whole, not cut at the limit.
AgreementMonitor::Figures agreementFigures(const AgreementRange &range, const PayPeriod::YearMonth &month,
                                           const QList<WorkingHours::Card> &own)
{
    const QList<WorkingHours::CardHours> hours = WorkingHours::compute(own, range.rules, range.calendar);
    QList<AgreementMonitor::Period> periods;
    for (int i = 0; i < range.months.size(); ++i) {
        const WorkingHours::Summary s =
            WorkingHours::summarize(own, hours, range.ranges.at(i).first, range.ranges.at(i).last);
        // Every needed month gets an entry, including one in which the employee has no cards.
        periods.append({range.months.at(i), s.overtime, s.legalRest});
    }
    return AgreementMonitor::evaluate(month, periods, range.rules);
}

} // namespace

QList<AgreementLine> agreement(FbConnection &db, const PayPeriod::YearMonth &month, const QString &shimebi,
                               const Scope &scope)
{
    const AgreementRange range = agreementRange(db, month, shimebi);
    // Employees are chosen by the month asked for alone. A retired one with cards only in earlier
    // months of the range is not listed, although those cards were read.
    const Range period = range.ranges.last();
    const QHash<int, QList<WorkingHours::Card>> all = cards(db, range.from, period.last, scope);
    QList<AgreementLine> lines;
    // The cards of all employees came with one statement, so this loop asks the database for the
    // employee list only.
    for (const Employee &employee : employees(db, period, scope))
        lines.append({employee, agreementFigures(range, month, all.value(employee.syainId))});
    return lines;
}

AgreementMonitor::Figures agreementOf(FbConnection &db, const PayPeriod::YearMonth &month,
                                      const QString &shimebi, int syainId)
{
    const AgreementRange range = agreementRange(db, month, shimebi);
    // The empty scope adds no condition on the code; the employee is picked by key. Without cards
    // the figures are calculated from an empty list.
    const QList<WorkingHours::Card> own =
        cards(db, range.from, range.ranges.last().last, {}, syainId).value(syainId);
    return agreementFigures(range, month, own);
}

// Reads the agreement's cards and, when asked, the complete rows of a sheet with a single card
// query, where agreementOf and the sheet would each need their own.
AgreementWithCards agreementWithCards(FbConnection &db, const PayPeriod::YearMonth &month,
                                      const QString &shimebi, int syainId, const QDate &cardsFrom,
                                      const QDate &sheetFirst, const QDate &sheetLast)
{
    const AgreementRange range = agreementRange(db, month, shimebi);
    AgreementWithCards read;
    // The caller's date can only move the start back. A later or invalid one gives way to the day
    // the agreement needs.
    read.cardsFrom = cardsFrom.isValid() ? qMin(cardsFrom, range.from) : range.from;
    // One missing sheet date is enough to leave the sheet out; sheetCards then stays empty.
    const bool withSheet = sheetFirst.isValid() && sheetLast.isValid();
    if (!withSheet) {
        read.cards = cards(db, read.cardsFrom, range.ranges.last().last, {}, syainId).value(syainId);
    } else {
        // Every card, whole, in date order: the sheet's statement's columns and order.
        const QDate first = qMin(read.cardsFrom, sheetFirst);
        // The query covers both spans. With an agreement up to 20 April and a sheet from 21 April
        // to 20 May it runs to 20 May, and the loop below sorts the rows into their lists.
        const QDate last = qMax(range.ranges.last().last, sheetLast);
        // Unlike cardsStatement this does not leave out cards without punches, since the sheet
        // gets them too. The loop drops them for the agreement.
        const FbResult all = db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = :SYAIN_ID "
                                                     "AND CARD_DATE >= :S_DATE AND CARD_DATE <= :E_DATE "
                                                     "ORDER BY CARD_DATE, IN_TIME"),
                                      {{QStringLiteral("SYAIN_ID"), syainId},
                                       {QStringLiteral("S_DATE"), first},
                                       {QStringLiteral("E_DATE"), last}});
        const CardColumns columns(all);
        // Set before the rows are looked at, so that a sheet without cards still knows its
        // columns.
        read.sheetCards.columns = all.columns;
        const QDate agreementLast = range.ranges.last().last;
        // Counted by index because finerFractions is keyed by row and column number.
        for (int r = 0; r < all.rows.size(); ++r) {
            const QVector<QVariant> &row = all.rows.at(r);
            const std::optional<WorkingHours::Card> c = columns.cardOf(row);
            if (!c)
                continue;
            const QDate day = c->date;
            if (day >= sheetFirst && day <= sheetLast) {
                // The row's number in the sheet, taken before it is appended. If row 40 of the
                // query is the first inside the sheet's dates, kept is 0 and its entries move from
                // {40, column} to {0, column}.
                const int kept = int(read.sheetCards.rows.size());
                read.sheetCards.rows << row;
                for (int c = 0; c < all.columns.size(); ++c)
                    if (const int tenths = all.finerFractions.value({r, c}); tenths != 0)
                        read.sheetCards.finerFractions.insert({kept, c}, tenths);
            }
            // As cards() reads them: the punched cards of the agreement's days and before.
            const bool punched = c->in.isValid() || c->out.isValid();
            // A row can go into both lists, as the sheet's days and the agreement's days may
            // overlap.
            if (punched && day >= read.cardsFrom && day <= agreementLast)
                read.cards.append(*c);
        }
    }
    // The figures from the agreement's own days, as agreementOf() reads them.
    QList<WorkingHours::Card> own;
    // read.cards may begin earlier because of cardsFrom. Those older cards are handed to the
    // caller but kept out of the figures.
    for (const WorkingHours::Card &card : std::as_const(read.cards))
        if (card.date >= range.from)
            own.append(card);
    read.figures = agreementFigures(range, month, own);
    return read;
}

// Collects what does not change while the sheet is edited, so that sheetFigures can be called
// again and again without the database.
SheetContext sheetContext(FbConnection &db, int syainId, const PayPeriod::YearMonth &month,
                          const QString &shimebi)
{
    SheetContext context;
    // The rules with the holidays in one statement, as the agreement reads them.
    const AgreementRange range = agreementRange(db, month, shimebi);
    context.rules = range.rules;
    const QList<PayPeriod::YearMonth> &months = range.months;
    const QList<Range> &ranges = range.ranges;
    // The last range is the month asked for, which is the sheet's own period.
    context.first = ranges.last().first;
    context.last = ranges.last().last;
    const QDate from = range.from;
    context.calendar = range.calendar;
    // The sheet's own cards come from the sheet; the database gives what lies before it.
    const QList<WorkingHours::Card> stored =
        cards(db, from, context.first.addDays(-1), {}, syainId).value(syainId);
    const QList<WorkingHours::CardHours> hours =
        WorkingHours::compute(stored, context.rules, context.calendar);
    // Stops before the last month, which is the sheet's own: of three months only the first two
    // are summed here, and sheetFigures adds the third. With a single month otherPeriods stays
    // empty.
    for (int i = 0; i + 1 < months.size(); ++i) {
        const WorkingHours::Summary s =
            WorkingHours::summarize(stored, hours, ranges.at(i).first, ranges.at(i).last);
        context.otherPeriods.append({months.at(i), s.overtime, s.legalRest});
    }
    // Only the days between the start of this week and the sheet's first day are kept. If the
    // period begins on the week's first day, weekBefore is empty.
    const QDate weekStart = WorkingHours::weekStart(context.first, context.rules);
    for (const WorkingHours::Card &card : stored)
        if (card.date >= weekStart)
            context.weekBefore.append(card);
    return context;
}

// The month must be the one the context was made for, since its dates and earlier periods come
// from there.
SheetFigures sheetFigures(const SheetContext &context, const PayPeriod::YearMonth &month,
                          const QList<WorkingHours::Card> &sheetCards)
{
    SheetFigures figures;
    // The earlier days go first, so the joined list is in date order as long as the sheet's cards
    // are.
    const QList<WorkingHours::Card> all = context.weekBefore + sheetCards;
    const QList<WorkingHours::CardHours> hours = WorkingHours::compute(all, context.rules, context.calendar);
    // There is one entry of hours for each card, in the same order. With 2 cards in weekBefore and
    // 20 on the sheet, 22 are computed and the first 2 dropped, so figures.hours matches
    // sheetCards by index.
    figures.hours = hours.mid(context.weekBefore.size());
    // The days of weekBefore affect the weekly calculation but lie before context.first, so they
    // are not summed.
    figures.summary = WorkingHours::summarize(all, hours, context.first, context.last);
    // A copy is extended, so the context stays unchanged for the next call.
    QList<AgreementMonitor::Period> periods = context.otherPeriods;
    // The sheet's month goes last, in the place it has in the list of agreementRange.
    periods.append({month, figures.summary.overtime, figures.summary.legalRest});
    figures.agreement = AgreementMonitor::evaluate(month, periods, context.rules);
    return figures;
}

} // namespace WorkingTimeReport
