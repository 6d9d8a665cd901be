/*
 * Reads a holiday list from CSV bytes into dated names, and lists the years such a list covers.
 * The bytes are decoded, split into lines and checked one by one, with the days gathered in a map
 * that is copied to the result only after the last line has passed. An error return therefore
 * carries no holidays, and the map's key order puts the list in date order.
 */
#include "holidaycsv.h"

#include "cp932.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace HolidayCsv {

namespace {

// "2024/1/1" and "2024/01/01" alike; the Cabinet Office writes no leading zeros.
QDate readDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // An impossible day such as 2024/2/30 matches the pattern but makes an invalid QDate, which
    // parse() rejects.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString unquoted(QString text)
{
    text = text.trimmed();
    // The size check keeps a lone quote, which both starts and ends the text, from being stripped.
    // "a""b" in quotes becomes a"b.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return text;
}

} // namespace

Result parse(const QByteArray &bytes)
{
    Result result;
    QString text = Cp932::decode(bytes);
    // A mark left in place would spoil the date on a first line without header, and that holiday
    // would be skipped as the header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The pair is tried first so that CR LF counts as one break and the line numbers in messages
    // stay right.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QMap<QDate, QString> days;
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const int comma = line.indexOf(QLatin1Char(','));
        const QDate date = comma < 0 ? QDate() : readDate(unquoted(line.left(comma)));
        const QString name = comma < 0 ? QString() : unquoted(line.mid(comma + 1));
        if (!date.isValid() || name.isEmpty()) {
            // The first line that is not a holiday is the header.
            if (!headerSeen && days.isEmpty()) {
                // Granted once: a second unreadable line is an error even before the first
                // holiday.
                headerSeen = true;
                continue;
            }
            result.error = QStringLiteral("祝日ファイルの%1行目を読めません。\r\n%2").arg(i + 1).arg(line);
            return result;
        }
        if (days.contains(date)) {
            result.error = QStringLiteral("祝日ファイルの%1行目の日付 %2 は2度目です。")
                               .arg(i + 1)
                               .arg(date.toString(QStringLiteral("yyyy/MM/dd")));
            return result;
        }
        days.insert(date, name);
    }
    if (days.isEmpty()) {
        result.error = QStringLiteral("祝日ファイルに祝日がありません。");
        return result;
    }
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        result.holidays.append({it.key(), it.value()});
    return result;
}

QList<int> years(const QList<JapaneseHolidays::Holiday> &holidays)
{
    QSet<int> set;
    for (const JapaneseHolidays::Holiday &holiday : holidays)
        set.insert(holiday.date.year());
    QList<int> list(set.cbegin(), set.cend());
    // QSet has no order of its own.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace HolidayCsv
