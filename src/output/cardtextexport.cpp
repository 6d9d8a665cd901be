#include "cardtextexport.h"

#include "cardsheet.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "payperiod.h"
#include "recordset.h"
#include "recordsetdetach.h"
#include "retiredemployees.h"
#include "textfilewriter.h"

namespace {

std::optional<double> hoursOf(const QVariant &value)
{
    if (RecordSet::isNullValue(value))
        return std::nullopt;
    return value.toDouble();
}

QDateTime dateTimeOf(const QVariant &value)
{
    return RecordSet::isNullValue(value) ? QDateTime() : value.toDateTime();
}

QString textOf(const RecordSet &cards, int row, const QString &field)
{
    const QVariant value = cards.value(row, field);
    return RecordSet::isNullValue(value) ? QString() : value.toString();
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

void openCards(RecordSet &cards, Scope scope, const QDate &start, const QDate &end, int syainId)
{
    cards.close();
    cards.setCommandText(statement(scope));
    cards.clearParams();
    cards.setParam(QStringLiteral("S_DATE"), start);
    cards.setParam(QStringLiteral("E_DATE"), end);
    if (scope == Scope::ShownEmployee)
        cards.setParam(QStringLiteral("SYAIN_ID"), syainId);
    cards.open();
}

CsvLine::CardLineInput lineInput(const RecordSet &cards, int row, int displayMode)
{
    CsvLine::CardLineInput card;
    card.code = textOf(cards, row, QStringLiteral("SYAIN_CD"));
    card.name = textOf(cards, row, QStringLiteral("SYAIN_NAME"));
    card.date = dateTimeOf(cards.value(row, QStringLiteral("CARD_DATE"))).date();
    card.weekday = textOf(cards, row, QStringLiteral("YOBI"));
    card.in = dateTimeOf(cards.value(row, QStringLiteral("IN_TIME")));
    card.out = dateTimeOf(cards.value(row, QStringLiteral("OUT_TIME")));
    card.breakHours = hoursOf(cards.value(row, QStringLiteral("KYUKEI_TIME")));
    card.actualHours = hoursOf(cards.value(row, QStringLiteral("JITSUDO_TIME")));
    card.remark = textOf(cards, row, QStringLiteral("BIKOU"));
    card.displayMode = displayMode;
    return card;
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
    RecordSet &cards = data.DM_db_m.CDS_CLOCKLOG_CSV;
    openCards(cards, request.scope, start, end, *syainId);

    bool written = true;
    {
        RecordSetDetach detached(cards);
        try {
            written = file.writeLine(CsvLine::cardHeader());
            // Asked once: a month of every employee is some fifteen thousand lines.
            const int displayMode = lookup.hyojiMode();
            for (int row = 0; written && row < cards.recordCount(); ++row)
                written = file.writeLine(
                    CsvLine::cardLine(lineInput(cards, row, displayMode), request.formulaGuard));
        } catch (const ClockLogError &) {
            // A row that cannot be read counts as a failed write; the lines before it stay.
            written = false;
        }
    }
    written = file.finish() && written;
    return written ? Outcome::Written : Outcome::WriteFailed;
}

} // namespace CardTextExport
