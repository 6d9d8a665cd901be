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

QString quoted(const QString &value)
{
    return kQuote + QString(value).replace(kQuote, QStringLiteral("\"\"")) + kQuote;
}

QString join(const QStringList &fields)
{
    QStringList quotedFields;
    quotedFields.reserve(fields.size());
    for (const QString &field : fields)
        quotedFields.append(quoted(field));
    return quotedFields.join(QLatin1Char(','));
}

QString cardHeader()
{
    return join({QStringLiteral("社員No"), QStringLiteral("氏名"), QStringLiteral("日付"),
                 QStringLiteral("曜日"), QStringLiteral("出勤時刻"), QStringLiteral("退勤時刻"),
                 QStringLiteral("休憩時間"), QStringLiteral("実動時間"), QStringLiteral("出退勤備考")});
}

QString cardLine(const CardLineInput &card)
{
    // The same text as join() of the nine fields, built in one string.
    const QString fields[] = {card.code,
                              card.name,
                              DateTimes::dateText(card.date),
                              card.weekday,
                              timeOfDay(card.in),
                              timeOfDay(card.out),
                              CardRules::durationByMode(card.breakHours, card.displayMode),
                              CardRules::durationByMode(card.actualHours, card.displayMode),
                              card.remark};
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
