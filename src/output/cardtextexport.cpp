#include "cardtextexport.h"

#include "cardsheet.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fberror.h"
#include "payperiod.h"
#include "retiredemployees.h"
#include "rowcursor.h"
#include "textfilewriter.h"

#include <optional>

namespace {

// Where the fields of a card line are in the statement's rows: looked up once, not by name
// for every value of fifteen thousand rows.
struct CardColumns
{
    explicit CardColumns(const RowCursor &row)
        : code(row.columnIndex(QStringLiteral("SYAIN_CD"))),
          name(row.columnIndex(QStringLiteral("SYAIN_NAME"))),
          date(row.columnIndex(QStringLiteral("CARD_DATE"))), in(row.columnIndex(QStringLiteral("IN_TIME"))),
          out(row.columnIndex(QStringLiteral("OUT_TIME"))),
          breakHours(row.columnIndex(QStringLiteral("KYUKEI_TIME"))),
          actualHours(row.columnIndex(QStringLiteral("JITSUDO_TIME"))),
          remark(row.columnIndex(QStringLiteral("BIKOU")))
    {}

    int code;
    int name;
    int date;
    int in;
    int out;
    int breakHours;
    int actualHours;
    int remark;
};

CsvLine::CardLineInput lineInput(const RowCursor &row, const CardColumns &columns, int displayMode)
{
    CsvLine::CardLineInput card;
    card.code = row.text(columns.code);
    card.name = row.text(columns.name);
    card.date = row.dateTime(columns.date).date();
    card.weekday = DateTimes::weekdayName(card.date);
    card.in = row.dateTime(columns.in);
    card.out = row.dateTime(columns.out);
    card.breakHours = row.number(columns.breakHours);
    card.actualHours = row.number(columns.actualHours);
    card.remark = row.text(columns.remark);
    card.displayMode = displayMode;
    return card;
}

} // namespace

namespace CardTextExport {

QString statement(Scope scope)
{
    // The dates and the employee key are parameters: nothing read from the window or the
    // database is ever spliced into the text.
    QString sql = QStringLiteral(
        "SELECT T.CARD_ID, T.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME, T.CARD_DATE, T.IN_TIME, T.OUT_TIME, "
        "T.KINMU_TIME, T.KYUKEI_TIME, T.JITSUDO_TIME, T.BIKOU "
        "FROM T_CLOCKLOG T LEFT OUTER JOIN T_SYAIN S ON T.SYAIN_ID = S.SYAIN_ID "
        "WHERE T.CARD_DATE >= :S_DATE AND T.CARD_DATE <= :E_DATE ");
    // The shown employee is written whoever it is; of all employees a retired one is written
    // when the period holds their last days of work, which the final pay needs. A card
    // whose employee was deleted has no T_SYAIN row and is written as before.
    if (scope == Scope::ShownEmployee)
        sql += QStringLiteral("AND T.SYAIN_ID = :SYAIN_ID ");
    else
        sql += QStringLiteral("AND (S.SYAIN_ID IS NULL OR ") + RetiredEmployees::workedInPeriodCondition() +
               QStringLiteral(") ");
    sql += QStringLiteral("ORDER BY S.SYAIN_CD, T.CARD_DATE");
    return sql;
}

FbParams parameters(Scope scope, const QDate &start, const QDate &end, int syainId)
{
    FbParams params{{QStringLiteral("S_DATE"), start}, {QStringLiteral("E_DATE"), end}};
    if (scope == Scope::ShownEmployee)
        params.insert(QStringLiteral("SYAIN_ID"), syainId);
    return params;
}

Outcome write(DataModules &data, const Request &request, const QString &path)
{
    TextFileWriter file(path);
    if (!file.open())
        return Outcome::CannotCreate;

    const TDM_db_lookup &lookup = data.DM_db_lookup;
    // The card sheet always has an employee shown; the command-line tool exports every
    // employee without one.
    const bool unnamedAll = request.scope == Scope::AllEmployees && request.employeeText.isEmpty();
    const std::optional<int> syainId =
        unnamedAll ? std::optional<int>(0) : lookup.syainIdByCode(CardSheet::codeOf(request.employeeText));
    if (!syainId) {
        // As the card sheet has always done: the file it created stays, empty.
        file.finish();
        return Outcome::EmployeeNotFound;
    }

    const QString shimebi = lookup.shimebi();
    const QDate start = PayPeriod::CALC_START_DATE(request.year, request.month, shimebi);
    const QDate end = PayPeriod::CALC_END_DATE(request.year, request.month, shimebi);
    // Asked once: a month of every employee is some fifteen thousand lines.
    const int displayMode = lookup.hyojiMode();

    // Each card is written as it is fetched; none is kept.
    bool written = file.writeLine(CsvLine::cardHeader());
    std::optional<CardColumns> columns;
    // One string for every line, its room kept.
    QString line;
    const auto writeCard = [&](const RowCursor &row) {
        if (!columns)
            columns.emplace(row);
        line.resize(0);
        CsvLine::appendCardLine(line, lineInput(row, *columns, displayMode), request.formulaGuard);
        written = file.writeLine(line);
        return written;
    };
    try {
        if (written)
            RowCursor::forEach(data.DM_db_m.SQLC_DB, statement(request.scope),
                               parameters(request.scope, start, end, *syainId), writeCard);
    } catch (const FbError &) {
        // The database failed: as when the cards could not be read at all.
        throw;
    } catch (const ClockLogError &) {
        // A row that cannot be read counts as a failed write; the lines before it stay.
        written = false;
    }
    written = file.finish() && written;
    return written ? Outcome::Written : Outcome::WriteFailed;
}

} // namespace CardTextExport
