/*
 * Writes the working time summaries of one pay month to a file in a given layout, and tells
 * whether that month's period is closed. write gathers the employees, encodes all lines in memory
 * and only then opens the file; failureText turns its result into a message. write does not look
 * at the closing, so a caller that wants to warn must use periodState and notClosedNotice
 * beforehand.
 */
#include "payrollexport.h"

#include "clocklogerror.h"
#include "datamodules.h"
#include "datetimes.h"
#include "payperiodclosing.h"
#include "textfilewriter.h"
#include "workingtimereport.h"

#include <QFileInfo>

namespace PayrollExport {

PeriodState periodState(DataModules &data, const PayPeriod::YearMonth &month)
{
    const QString shimebi = data.DM_db_lookup.shimebi();
    PeriodState state;
    state.first = PayPeriod::CALC_START_DATE(month.year, month.month, shimebi);
    state.last = PayPeriod::CALC_END_DATE(month.year, month.month, shimebi);
    const std::optional<PayPeriodClosing::Period> period =
        PayPeriodClosing::period(data.DM_db_m.SQLC_DB, PayPeriodClosing::monthKey(month.year, month.month));
    // A month without a period record counts as not closed; the test before && also keeps an empty
    // optional from being read.
    state.closed = period && period->closed;
    return state;
}

QString notClosedNotice(const PayPeriod::YearMonth &month, const PeriodState &state)
{
    // The text is built whatever state.closed says, so the caller decides when it applies. Year
    // 2020 and month 7 give "2020年7月" at the start; the two dates go in through one arg() call, so
    // neither is searched for place markers.
    return QStringLiteral("%1年%2月の給与期間はまだ締められていません。\r\n期間: %3～%4\r\n"
                          "締めるまではカードが変わることがあります。")
        .arg(month.year)
        .arg(month.month)
        .arg(DateTimes::dateText(state.first), DateTimes::dateText(state.last));
}

QList<PayrollLines::Employee> employees(DataModules &data, const PayPeriod::YearMonth &month)
{
    QList<PayrollLines::Employee> list;
    for (const WorkingTimeReport::SummaryLine &line :
         WorkingTimeReport::summaries(data.DM_db_m.SQLC_DB, month, data.DM_db_lookup.shimebi()))
        list.append({line.employee.code, line.employee.name, line.summary});
    return list;
}

Result write(DataModules &data, const PayPeriod::YearMonth &month, const PayrollLines::Layout &layout,
             const QString &path)
{
    Result result;
    const QList<PayrollLines::Employee> lines = employees(data, month);
    // Set before encoding, so a refused or failed export also carries this count; it is the number
    // of employees gathered, not proof of lines written.
    result.lines = int(lines.size());
    QByteArray bytes;
    try {
        bytes = PayrollLines::encode(PayrollLines::lines(lines, layout), layout.encoding);
    } catch (const EncodingError &error) {
        // Refused before the file is touched: a payroll run must not take half a file.
        result.outcome = Outcome::Unencodable;
        result.reason = error.message();
        return result;
    }
    TextFileWriter file(path);
    if (!file.open()) {
        result.outcome = Outcome::CannotCreate;
        result.reason = file.errorString();
        return result;
    }
    file.writeEncoded(bytes);
    // On success nothing is assigned, and outcome and reason keep the values that Result starts
    // with.
    if (!file.finish()) {
        result.outcome = Outcome::WriteFailed;
        result.reason = file.errorString();
    }
    return result;
}

QString failureText(const Result &result, const QString &path)
{
    switch (result.outcome) {
    case Outcome::Written:
        return QString();
    case Outcome::CannotCreate:
        return QFileInfo(path).absoluteFilePath() +
               QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");
    case Outcome::Unencodable:
        // Only this case shows the reason to the user; the other failures have a fixed text,
        // though write fills in a reason for them too.
        return QStringLiteral("書込みに失敗しました。\r\n\r\n") + result.reason;
    case Outcome::WriteFailed:
        return QStringLiteral("書込みに失敗しました。");
    }
    return QString();
}

} // namespace PayrollExport
