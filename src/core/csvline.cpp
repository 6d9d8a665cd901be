#include "csvline.h"

#include "cardrules.h"
#include "cp932.h"
#include "datetimes.h"

namespace {

const QString kQuote = QStringLiteral("\"");
const QString kLineEnd = QStringLiteral("\r\n");

// quoted() appended to the line being built, without a QString per field: a card line has
// nine fields and the text export writes one line per card. With `apostrophe` the value is
// written as guarded() makes a formula.
void appendQuoted(QString &line, const QString &value, bool apostrophe = false)
{
    line += QLatin1Char('"');
    if (apostrophe)
        line += QLatin1Char('\'');
    if (value.contains(QLatin1Char('"')))
        line += QString(value).replace(kQuote, QStringLiteral("\"\""));
    else
        line += value;
    line += QLatin1Char('"');
}

void appendGuarded(QString &line, const QString &value, CsvLine::FormulaGuard guard)
{
    appendQuoted(line, value, guard == CsvLine::FormulaGuard::On && CsvLine::looksLikeFormula(value));
}

} // namespace

namespace CsvLine {

bool looksLikeFormula(const QString &value)
{
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

QString guarded(const QString &value, FormulaGuard guard)
{
    if (guard == FormulaGuard::On && looksLikeFormula(value))
        return QLatin1Char('\'') + value;
    return value;
}

QString quoted(const QString &value)
{
    return kQuote + QString(value).replace(kQuote, QStringLiteral("\"\"")) + kQuote;
}

QString join(const QStringList &fields, FormulaGuard guard)
{
    QStringList quotedFields;
    quotedFields.reserve(fields.size());
    for (const QString &field : fields)
        quotedFields.append(quoted(guarded(field, guard)));
    return quotedFields.join(QLatin1Char(','));
}

QString cardHeader()
{
    return join({QStringLiteral("社員No"), QStringLiteral("氏名"), QStringLiteral("日付"),
                 QStringLiteral("曜日"), QStringLiteral("出勤時刻"), QStringLiteral("退勤時刻"),
                 QStringLiteral("休憩時間"), QStringLiteral("実動時間"), QStringLiteral("出退勤備考")});
}

QString cardLine(const CardLineInput &card, FormulaGuard guard)
{
    QString line;
    appendCardLine(line, card, guard);
    return line;
}

void appendCardLine(QString &line, const CardLineInput &card, FormulaGuard guard)
{
    // The same text as join() of the nine fields, built in the one string.
    // The texts people type are guarded. Dates, times and durations are the program's own
    // numbers: a negative duration (-1.25) begins with "-" but can carry no formula, and it
    // stays a number for the spreadsheet's sums.
    appendGuarded(line, card.code, guard);
    line += QLatin1Char(',');
    appendGuarded(line, card.name, guard);
    line += QLatin1String(",\"");
    DateTimes::appendDateText(line, card.date);
    line += QLatin1String("\",");
    appendQuoted(line, card.weekday);
    // A leaving time after midnight is written as its time of day only (1:30).
    line += QLatin1String(",\"");
    if (card.in.isValid())
        DateTimes::appendTimeText(line, card.in.time());
    line += QLatin1String("\",\"");
    if (card.out.isValid())
        DateTimes::appendTimeText(line, card.out.time());
    // Durations hold no quote to double.
    line += QLatin1String("\",\"");
    CardRules::appendDurationByMode(line, card.breakHours, card.displayMode);
    line += QLatin1String("\",\"");
    CardRules::appendDurationByMode(line, card.actualHours, card.displayMode);
    line += QLatin1String("\",");
    appendGuarded(line, card.remark, guard);
}

QString gridHeaderField(const QString &title)
{
    return QString(title).remove(QLatin1Char(';'));
}

QString gridValue(const QString &plainText)
{
    return QString(plainText).remove(kLineEnd);
}

void appendEncodedLine(QByteArray &bytes, const QString &line)
{
    // Windows-31J keeps no state between characters and writes CR LF as the same two bytes,
    // so encoding the line alone and adding the line end gives what encodeLines() gives.
    Cp932::appendEncoded(bytes, line);
    bytes += "\r\n";
}

QByteArray encodeLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kLineEnd;
    return Cp932::encode(text);
}

} // namespace CsvLine
