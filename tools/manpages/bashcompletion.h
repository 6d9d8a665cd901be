#pragma once

#include <QString>

// The bash completion of clocklogctl, written from the command reference: the commands, each
// command's options (each offered once), the values of --break, files after --out, --from and
// --db, and employee codes after --code, asked from "clocklogctl employees" itself.
namespace BashCompletion {

QString script();

} // namespace BashCompletion
