#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Dates typed into text fields. Besides the program's own "yyyy/mm/dd" the fields take
// the spellings people actually type: one-digit month and day, "-" instead of "/", the
// full-width digits and separators of a Japanese input method left switched on, blanks
// around the text, and month and day alone where a year to complete them is known.
// Years have four digits; a two-digit year is not read, as its century would be a guess.
namespace DateInput {

// The date the text names, or nothing when it names none or an impossible day
// (2021/02/30). "m/d" and "m-d" take defaultYear.
std::optional<QDate> parseDate(const QString &text, int defaultYear);
// The same, but month and day alone take the year (one before, the same or one after
// near's) that puts the day nearest near: typed beside a card's date, "1/1" on New Year's
// Eve's card is the next day, not January of the card's year.
std::optional<QDate> parseDate(const QString &text, const QDate &near);

// The text rewritten as "yyyy/mm/dd" when it reads as a full date with year (2020/7/6 ->
// 2020/07/06); anything else, month and day alone included, comes back unchanged, since
// without a year to complete it the text does not name one day.
QString GetDateStr(const QString &text);
// The same, but month and day alone are completed with defaultYear.
QString GetDateStr(const QString &text, int defaultYear);
// The same, but month and day alone are completed nearest near (see parseDate).
QString GetDateStr(const QString &text, const QDate &near);

// The date-time of the editor's date field and hour and minute lists, seconds 0, as a
// wall-clock value. Nothing when the date does not read as a date or the hour or minute
// is not two digits in range ("00".."23", "00".."59").
std::optional<QDateTime> parseDateTime(const QString &dateText, const QString &hour, const QString &minute,
                                       int defaultYear);
std::optional<QDateTime> parseDateTime(const QString &dateText, const QString &hour, const QString &minute,
                                       const QDate &near);

} // namespace DateInput
