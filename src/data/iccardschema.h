#pragma once

#include <QString>
#include <QStringList>

// The employees' IC cards in the database: the table T_IC_CARD, ClockLog's own, so that every
// PC punching with a card finds the same owners. Older installations sharing the database
// never read it.
namespace IcCardSchema {

inline constexpr char Table[] = "T_IC_CARD";

// The definitions, each one complete statement without its terminator, in order.
QStringList statements();

// The same as isql script lines, committed together at the script's end.
QStringList isqlLines();

} // namespace IcCardSchema
