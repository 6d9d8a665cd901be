#pragma once

#include <QStringList>

// The tables of the working-time rules and of the imported national holidays. They are
// ClockLog's own: an older installation sharing the database never reads them, so the
// tables it does read (T_CLOCKLOG, T_SYAIN, T_KAISYA) keep their columns.
//
// T_ROUDOU_SETTEI holds one row (SETTEI_ID 1); durations are minutes, weekdays 1 (Monday)
// to 7 (Sunday), the company's rest weekdays a bit per weekday, flags "○" or null as in the
// company record. T_SYUKUJITSU holds the holidays of the years an imported list covers.
namespace WorkingTimeSchema {

inline constexpr char RulesTable[] = "T_ROUDOU_SETTEI";
inline constexpr char HolidayTable[] = "T_SYUKUJITSU";

// Each a complete statement without its terminator, in order.
QStringList statements();
// The same as isql script lines, committed together at the script's end.
QStringList isqlLines();

} // namespace WorkingTimeSchema
