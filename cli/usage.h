// The help texts of taktor-cli and its commands, and the one way usage errors are reported.
#pragma once

#include <string>

#include "cli/commands.h"

namespace taktor::cli {

enum class Command { kNone, kPlay, kDevices, kInfo, kExport };

// "play", "devices", ...; "" for kNone.
const char* CommandName(Command command);

// The full help of a command (kNone: the overview of all commands).
const char* HelpText(Command command);

// True when the arguments ask for help (-h or --help).
bool WantsHelp(const Args& args);

// Prints the help of `command` to standard output; returns the exit status 0.
int PrintHelp(Command command);

// Reports a usage error as "taktor-cli COMMAND: message" followed by a pointer to the help, on
// standard error; returns the exit status for usage errors, 2.
int UsageError(Command command, const std::string& message);

constexpr int kExitUsage = 2;

}  // namespace taktor::cli
