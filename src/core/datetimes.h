#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Date-times in this program are wall-clock values without a time zone, as Firebird's
// TIMESTAMP stores them. They are held in QDateTime as Qt::UTC values so that no
// daylight-saving rule of the machine can shift or invalidate them; "UTC" here means
// "no zone", never Coordinated Universal Time.
namespace DateTimes {

QDateTime make(const QDate &date, const QTime &time = QTime(0, 0));

// The PC's current local wall-clock time.
QDateTime nowLocal();

// Converts any QDateTime (local, UTC or zoned) to the wall-clock value of this machine.
QDateTime toWallClock(const QDateTime &value);

// Days since 1899-12-30 with the time of day as the fraction (spreadsheet serials).
double toSerial(const QDateTime &value);
double toSerial(const QDate &date);
QDateTime fromSerial(double serial);

// Short weekday name 日 月 火 水 木 金 土, independent of the system locale.
QString weekdayName(const QDate &date);

// "yyyy/mm/dd", the short date format of the whole program.
QString dateText(const QDate &date);
// "m/d" without leading zeros.
QString monthDayText(const QDate &date);
// "h:mm": hour without leading zero, two-digit minutes.
QString timeText(const QTime &time);
// dateText() and timeText() appended to `out` (nothing for an invalid value), for a writer
// that builds thousands of lines.
void appendDateText(QString &out, const QDate &date);
void appendTimeText(QString &out, const QTime &time);
// "yyyy/mm/dd hh:mm", two-digit hour: a moment named in a message.
QString dateTimeText(const QDateTime &value);
// "yyyy/mm/dd(ddd) h:mm", for example 2021/03/05(金) 8:15.
QString dateTimeWithWeekday(const QDateTime &value);
// "yyyy/mm/dd(ddd)".
QString dateWithWeekday(const QDate &date);

} // namespace DateTimes
