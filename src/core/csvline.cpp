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
    return join({card.code, card.name, DateTimes::dateText(card.date), card.weekday, timeOfDay(card.in),
                 timeOfDay(card.out), CardRules::durationByMode(card.breakHours, card.displayMode),
                 CardRules::durationByMode(card.actualHours, card.displayMode), card.remark});
}

QString gridHeaderField(const QString &title)
{
    return QString(title).remove(QLatin1Char(';'));
}

QString gridValue(const QString &plainText)
{
    return QString(plainText).remove(kLineEnd);
}

QByteArray encodeLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kLineEnd;
    return Cp932::encode(text);
}

} // namespace CsvLine
