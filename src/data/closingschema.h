#pragma once

#include <QString>
#include <QStringList>

// Closed pay periods in the database: the table T_SHIME, ClockLog's own, and the trigger on
// T_CLOCKLOG that refuses any change of a card of a closed period. The trigger is the lock:
// it holds isql, older installations sharing the database and every other client too, not
// only this program.
namespace ClosingSchema {

inline constexpr char Table[] = "T_SHIME";
inline constexpr char Trigger[] = "TR_CLOCKLOG_SHIME";
// The state column's values.
inline constexpr char Closed[] = "C";
inline constexpr char Reopened[] = "O";

// The text every refusal starts with; the trigger adds the period.
QString refusalText();

// The definitions, each one complete statement without its terminator, in order.
QStringList statements();

// The same as isql script lines, committed together at the script's end.
QStringList isqlLines();

} // namespace ClosingSchema
