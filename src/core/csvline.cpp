#include "csvline.h"

#include "cardrules.h"
#include "cp932.h"
#include "datetimes.h"

namespace {

const QString kQuote = QStringLiteral("\"");
const QString kLineEnd = QStringLiteral("\r\n");

QString timeOfDay(const QDateTime &value)
{
    // A leaving time after midnight is written as its time of day only (1:30).
    return value.isValid() ? DateTimes::timeText(value.time()) : QString();
}

// quoted() appended to the line being built, without a QString per field: a card line has
// nine fields and the text export writes one line per card.
void appendQuoted(QString &line, const QString &value)
{
    line += QLatin1Char('"');
    if (value.contains(QLatin1Char('"')))
        line += QString(value).replace(kQuote, QStringLiteral("\"\""));
    else
        line += value;
    line += QLatin1Char('"');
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
    // The same text as join() of the nine fields, built in one string.
    // The texts people type are guarded. Dates, times and durations are the program's own
    // numbers: a negative duration (-1.25) begins with "-" but can carry no formula, and it
    // stays a number for the spreadsheet's sums.
    const QString fields[] = {guarded(card.code, guard),
                              guarded(card.name, guard),
                              DateTimes::dateText(card.date),
                              card.weekday,
                              timeOfDay(card.in),
                              timeOfDay(card.out),
                              CardRules::durationByMode(card.breakHours, card.displayMode),
                              CardRules::durationByMode(card.actualHours, card.displayMode),
                              guarded(card.remark, guard)};
    qsizetype length = 0;
    for (const QString &field : fields)
        length += field.size() + 3;
    QString line;
    line.reserve(length);
    for (const QString &field : fields) {
        if (&field != fields)
            line += QLatin1Char(',');
        appendQuoted(line, field);
    }
    return line;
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
    bytes += Cp932::encode(line);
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
