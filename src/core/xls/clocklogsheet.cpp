#include "clocklogsheet.h"

#include "cardrules.h"
#include "datetimes.h"
#include "xlserror.h"
#include "xlstemplateworkbook.h"

namespace {

constexpr int FirstCardRow = 4; // row 5
constexpr int TotalRow = 35;    // row 36
constexpr int ColumnB = 1;
constexpr int ColumnC = 2;
constexpr int ColumnD = 3;
constexpr int ColumnE = 4;
constexpr int ColumnF = 5;
constexpr int ColumnG = 6;
constexpr int ColumnH = 7;
const QString DurationFormat = QStringLiteral("[h]:mm");

// Days between 1899-12-30 and 1904-01-01, the start of the other date system.
constexpr double Days1904 = 1462;

// Durations in hours rounded to four decimal places, 0 for none.
double roundedHours(std::optional<double> hours)
{
    return CardRules::fromFixed(CardRules::toFixed(hours));
}

QString rowFormula(const char *pattern, int row)
{
    return QString::fromLatin1(pattern).arg(row);
}

} // namespace

double hoursAndMinutesSerial(double hours)
{
    // The hours and minutes the card sheet shows (60 rounded minutes carried into the hour).
    const CardRules::HoursMinutes parts = CardRules::durationParts(hours);
    const double minutes = double(parts.hours * 60 + parts.minutes);
    return (parts.negative ? -minutes : minutes) / 1440.0;
}

void writeClockLogSheet(XlsTemplateWorkbook &book, const ClockLogSheet &sheet)
{
    if (sheet.cards.size() > size_t(ClockLogSheet::MaxCards))
        throw XlsError(QStringLiteral("カードが %1 件あり、出力できる %2 件を超えています。")
                           .arg(sheet.cards.size())
                           .arg(ClockLogSheet::MaxCards));
    const bool hoursAndMinutes = sheet.displayMode == ClockLogSheet::HoursAndMinutes;
    const double dateShift = book.uses1904DateSystem() ? Days1904 : 0.0;
    auto serial = [dateShift](const QDateTime &value) { return DateTimes::toSerial(value) - dateShift; };

    book.setText(2, ColumnB, sheet.employee);
    book.setText(2, ColumnH, QStringLiteral("%1年%2月").arg(sheet.year).arg(sheet.month));

    int row = FirstCardRow;
    for (const ClockLogSheetCard &card : sheet.cards) {
        const int n = row + 1; // the row number formulas use
        if (card.date.isValid())
            book.setNumber(row, ColumnB, DateTimes::toSerial(card.date) - dateShift);
        book.setText(row, ColumnC, card.weekday);

        // Empty D, E and F count as 0 in the formulas, and so in their cached values.
        double in = 0;
        double out = 0;
        if (card.in) {
            in = serial(*card.in);
            book.setNumber(row, ColumnD, in);
        }
        if (card.out) {
            out = serial(*card.out);
            book.setNumber(row, ColumnE, out);
        }

        if (hoursAndMinutes) {
            double breakTime = 0;
            book.setNumberFormat(row, ColumnF, DurationFormat);
            if (card.breakHours) {
                breakTime = hoursAndMinutesSerial(*card.breakHours);
                book.setNumber(row, ColumnF, breakTime);
            }
            book.setNumberFormat(row, ColumnG, DurationFormat);
            if (card.actualHours)
                book.setFormula(row, ColumnG, rowFormula("E%1-D%1-F%1", n), out - in - breakTime);
        } else {
            // A day without a break or an actual time stays as blank as it is in hours and
            // minutes: a column of 0.00 reads as a month of days at work for nothing.
            if (card.breakHours)
                book.setNumber(row, ColumnF, roundedHours(card.breakHours));
            // Day fractions times 24 are not exact in binary: 22:00 to 6:00 less 0.5 recalculates
            // as 7.4999999999, and a ROUNDDOWN in a pay formula loses a minute. Four places
            // keep every whole minute (1/60 h) and match the cached value.
            if (card.actualHours)
                book.setFormula(row, ColumnG,
                                rowFormula("IF(AND((D%1<>\"\"),(E%1<>\"\")),ROUND((E%1-D%1)*24-F%1,4),0)", n),
                                roundedHours(card.actualHours));
        }
        book.setText(row, ColumnH, card.remark);
        ++row;
    }

    const QString total = QStringLiteral("SUM(G5:G35)");
    if (hoursAndMinutes) {
        // Rows after the last card keep the template's content, which counts as well.
        double sum = 0;
        for (int r = FirstCardRow; r < TotalRow; ++r)
            sum += book.number(r, ColumnG).value_or(0.0);
        book.setNumberFormat(TotalRow, ColumnG, DurationFormat);
        book.setFormula(TotalRow, ColumnG, total, sum);
    } else {
        book.setFormula(TotalRow, ColumnG, total, sheet.totalActualHours);
    }
}
