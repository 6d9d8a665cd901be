#pragma once

#include "commandreference.h"

#include <QString>

// The texts clocklogctl prints for --help, made from the command reference at run time, in
// Japanese and English as the program's users read them.
namespace CommandHelp {

// clocklogctl --help: every command with its synopsis, the global options, the environment
// and the exit status.
QString overview();
// clocklogctl <command> --help: its synopsis, description and options.
QString forCommand(const CommandReference::Command &command);
// The first line of forCommand(), shown under a usage error.
QString usageLine(const CommandReference::Command &command);

} // namespace CommandHelp
