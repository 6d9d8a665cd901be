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
// The trigger on T_SHIME that records each closing and reopening in the correction history.
inline constexpr char HistoryTrigger[] = "TR_SHIME_RIREKI";
// HENKOU_KBN of those history rows. A reader that knows only cards takes them for updates
// that changed no item of a card, and so shows nothing of them.
inline constexpr char HistoryClosed[] = "C";
inline constexpr char HistoryReopened[] = "R";
// What ClockLog records as the kind of these changes.
inline constexpr char ClosingKind[] = "close";
inline constexpr char ReopeningKind[] = "reopen";
// The state column's values.
inline constexpr char Closed[] = "C";
inline constexpr char Reopened[] = "O";

// The text every refusal starts with; the trigger adds the period.
QString refusalText();

// The definitions, each one complete statement without its terminator, in order.
QStringList statements();

// The same as isql script lines, committed together at the script's end.
QStringList isqlLines();

// The history of closing and reopening: two columns of the correction history for the month
// and last day of a period (its first day is the row's card date) and the trigger on T_SHIME
// that writes the rows, so that isql and every other client are recorded as well.
QStringList historyStatements();
QStringList historyIsqlLines();
// The history's column the upgrade asks for.
inline constexpr char HistoryMonthColumn[] = "SHIME_NENGETSU";

} // namespace ClosingSchema
