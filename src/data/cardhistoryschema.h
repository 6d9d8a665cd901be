#pragma once

#include <QString>
#include <QStringList>

// The correction history in the database: the table T_CLOCKLOG_RIREKI with its sequence and
// the trigger on T_CLOCKLOG that fills it. Because the database writes the history itself,
// it records every change of a card whoever makes it: this program, clocklogctl, an older
// installation sharing the database, or isql. Empty cards that opening a period inserts are
// left out, and so are deletions of cards that held nothing.
namespace CardHistorySchema {

// The session variable (RDB$SET_CONTEXT('USER_SESSION', …)) that names the PC and the program
// of a connection; without it the trigger records the client's network address.
inline constexpr char ClientVariable[] = "CLOCKLOG_PC";

// "host program", what this process sets in ClientVariable on each of its connections.
QString clientText();

// Transaction variables (RDB$SET_CONTEXT('USER_TRANSACTION', …)) the trigger copies into each
// history row: the kind of change ClockLog made and a correction's reason. A client that sets
// none, an older ClockLog or isql, leaves both empty.
inline constexpr char KindVariable[] = "CLOCKLOG_KIND";
inline constexpr char ReasonVariable[] = "CLOCKLOG_REASON";
// Characters of a correction's reason.
inline constexpr int ReasonChars = 100;
// The definitions, each one complete statement without its terminator, in order.
QStringList statements();

// The same definitions as isql script lines, committed together at the script's end so that
// a failed script leaves none of them behind.
QStringList isqlLines();

// The trigger alone, as CREATE OR ALTER, for a database whose history lacks the kind and
// reason: the upgrade's isql script that adds both columns and brings the trigger up to date.
QStringList kindAndReasonIsqlLines();
// The CREATE TRIGGER statements of earlier versions of the trigger: a backup or a database that
// has one of them is one of ClockLog's own, made before the kind and the reason.
QStringList previousTriggerStatements();
// The history's table: the upgrade adds the history when a database lacks it.
inline constexpr char Table[] = "T_CLOCKLOG_RIREKI";

} // namespace CardHistorySchema
