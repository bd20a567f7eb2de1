// taktor-cli: plays, inspects and exports Recomposer songs from a terminal.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/log_sink.h"
#include "cli/usage.h"
#include "platform/profile.h"

namespace {

// What went to standard output must have arrived (a full disk, a closed pipe): else the
// command fails, with the reason.
int Finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "taktor-cli: cannot write to standard output: %s\n", std::strerror(errno));
    return status == 0 ? 1 : status;
  }
  return status;
}

int Run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  return Finish(Run(argc, argv));
}

namespace {

int Run(int argc, char** argv) {
  using taktor::cli::Command;
  // A run reads its settings as they stand when it starts: the engine's, the player's and the
  // devices' files are each found and read once, whenever their keys are asked for (a write
  // through the profile functions is read back).
  const taktor::platform::ProfileReadBatch settingsOfTheRun;
  taktor::cli::Args all(argv + 1, argv + argc);
  taktor::cli::InstallLogSink(taktor::cli::TakeVerbose(all));
  if (all.empty()) {
    return taktor::cli::UsageError(Command::kNone, "a command is needed");
  }
  const std::string command = all[0];
  const taktor::cli::Args args(all.begin() + 1, all.end());
  // "taktor-cli COMMAND --version" too, as the man page's synopsis has it (before anything
  // else the command would do).
  const bool knownCommand =
      command == "info" || command == "devices" || command == "play" || command == "export";
  const bool versionAsked =
      knownCommand && std::find(args.begin(), args.end(), "--version") != args.end();
  if (command == "--version" || command == "-V" || versionAsked) {
    std::printf("taktor-cli %s\n", TAKTOR_VERSION);
    return 0;
  }
  if (command == "info") {
    return taktor::cli::RunInfo(args);
  }
  if (command == "devices") {
    return taktor::cli::RunDevices(args);
  }
  if (command == "play") {
    return taktor::cli::RunPlay(args);
  }
  if (command == "export") {
    return taktor::cli::RunExport(args);
  }
  if (command == "-h" || command == "--help" || command == "help") {
    // "taktor-cli help play" is "taktor-cli play --help".
    for (Command c : {Command::kPlay, Command::kDevices, Command::kInfo, Command::kExport}) {
      if (!args.empty() && args[0] == taktor::cli::CommandName(c)) {
        return taktor::cli::PrintHelp(c);
      }
    }
    return taktor::cli::PrintHelp(Command::kNone);
  }
  return taktor::cli::UsageError(Command::kNone, "unknown command '" + command + "'");
}

}  // namespace
