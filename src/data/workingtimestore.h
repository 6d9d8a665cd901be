#pragma once

#include "japaneseholidays.h"
#include "workingtimerules.h"

#include <QDate>
#include <QList>

class FbConnection;

// The working-time rules and the imported holidays in the database, so that every PC goes
// by the same. Every function throws FbError.
namespace WorkingTimeStore {

// The stored rules; the defaults where the table has no row or a column is null (a
// database whose rules were never saved).
WorkingTimeRules readRules(FbConnection &db);
void writeRules(FbConnection &db, const WorkingTimeRules &rules);

// The calendar of the years first..last: the law's holidays, replaced by the imported
// ones for every year the database holds a list of. One statement.
HolidayCalendar calendar(FbConnection &db, int firstYear, int lastYear);

// The rules and the imported holidays of firstYear..lastYear read together, for a caller
// that needs both before it knows exactly which years (they follow from the rules): one
// statement where readRules() and calendar() take two, which a slow line feels.
struct RulesAndHolidays
{
    WorkingTimeRules rules;
    QList<JapaneseHolidays::Holiday> imported;

    // The calendar of first..last, a part of the years read: as calendar() would give it.
    HolidayCalendar calendar(int firstYear, int lastYear) const;
};
RulesAndHolidays readRulesAndHolidays(FbConnection &db, int firstYear, int lastYear);

// Replaces the stored holidays of every year the list covers by the list's, in one
// transaction; returns the number of holidays stored. Names are checked for Windows-31J
// before anything is written (EncodingError).
int importHolidays(FbConnection &db, const QList<JapaneseHolidays::Holiday> &holidays);

} // namespace WorkingTimeStore
