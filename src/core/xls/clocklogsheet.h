#pragma once

#include "cardrules.h"
#include "clocklogsheetcard.h"

#include <QString>

#include <vector>

class XlsTemplateWorkbook;

// The monthly card sheet of one employee, as written into the spreadsheet template.
struct ClockLogSheet
{
    // Display mode of durations: hours and minutes; any other value means decimal hours.
    static constexpr int HoursAndMinutes = CardRules::SexagesimalMode;
    // Card rows 5 to 35 of the template.
    static constexpr int MaxCards = 31;

    QString employee; // the employee list entry: code, ". " and name
    int year = 0;
    int month = 0;
    int displayMode = 0;
    std::vector<ClockLogSheetCard> cards; // in the order the card sheet shows them
    double totalActualHours = 0;
};

// Fills the template's first sheet: B3 the employee, H3 the month, one row per card from row
// 5 (columns B to H), G36 the total. Cached values of the formulas are what the formulas
// give, so spreadsheet programs show the right numbers before any recalculation. Throws
// XlsError, for example for more cards than the template has rows.
void writeClockLogSheet(XlsTemplateWorkbook &book, const ClockLogSheet &sheet);

// The break time of the hours-and-minutes mode as a time of day: H:MM:00 as a fraction of a
// day, H and M as the card sheet shows the duration.
double hoursAndMinutesSerial(double hours);
