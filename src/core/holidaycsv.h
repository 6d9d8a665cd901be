#pragma once

#include "japaneseholidays.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The Cabinet Office's list of holidays (syukujitsu.csv): Windows-31J, a header line
// "国民の祝日・休日月日,国民の祝日・休日名称", then one line "yyyy/m/d,name" per day, the
// substitute and citizens' holidays named "休日".
namespace HolidayCsv {

struct Result
{
    QList<JapaneseHolidays::Holiday> holidays; // in date order
    QString error;                             // empty when the whole file was read
};

// Reads the whole file or nothing: a line that is not a date and a name (after the header),
// a date given twice or a file without a single holiday gives the error and no holidays.
Result parse(const QByteArray &bytes);

// The years the list covers, ascending.
QList<int> years(const QList<JapaneseHolidays::Holiday> &holidays);

} // namespace HolidayCsv
