#pragma once

class QApplication;

// The program's entry: one copy per user and desktop, the process-wide settings, the data
// modules and the main window.
namespace ProgramEntry {

// Japanese texts for Qt's own dialogs and buttons, the program's font and title, and dates
// as "yyyy/mm/dd" whatever the system's regional settings say.
void configure(QApplication &application);

// Runs the program; the exit code of the process.
int run(int argc, char **argv);

} // namespace ProgramEntry
