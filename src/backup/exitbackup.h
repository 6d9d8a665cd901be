#pragma once

#include "autobackup.h"

class MainServices;

// The automatic backup of the exit sequence. It never asks anything: the program is ending,
// and a question (where is gbak?) would hold the exit of a PC that may be shutting down.
// A backup that cannot be made is recorded (BackupFailureLog) when nobody would see a message
// or when gbak is missing, and shown at the next start; a backup that fails while the user
// watches is shown at once.
namespace ExitBackup {

// Only over a connected SQLC_DB; true when the ring's next file was written.
bool run(MainServices &services);
// The ring's next backup with this tool, waited for under the progress window, which offers a
// cancel button; nothing is shown or recorded here.
AutoBackup::Result backUp(MainServices &services, const QString &tool);
// Shows the failures recorded at earlier exits, once.
void showFailuresOfLastExit(MainServices &services);

} // namespace ExitBackup
