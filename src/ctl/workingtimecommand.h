#pragma once

#include <QString>

#include <optional>

class ConsoleServices;
class QTextStream;

// `clocklogctl summary`, `overtime` and `holidays`: the month's statutory hours, the 36
// agreement's figures and the national holidays, as tab-separated lines. Each returns
// clocklogctl's exit code.
namespace WorkingTimeCommand {

// code: one employee, retired or not; none: the active ones and whoever else worked then.
// minutes: whole minutes instead of hours with two decimals.
int summary(ConsoleServices &services, int year, int month, const std::optional<QString> &code, bool minutes,
            QTextStream &out);
int overtime(ConsoleServices &services, int year, int month, const std::optional<QString> &code, bool minutes,
             QTextStream &out);
// The year as text, checked here: "yyyy/mm/dd<TAB>name" per holiday.
int holidays(ConsoleServices &services, const QString &year, QTextStream &out);
// Replaces the holidays of the years the Cabinet Office's file covers; asks the password.
int importHolidays(ConsoleServices &services, const QString &path);

} // namespace WorkingTimeCommand
