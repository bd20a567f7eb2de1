// taktor-cli: plays, inspects and exports Recomposer songs from a terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: taktor-cli info SONG.rcp...\n"
      "       taktor-cli devices\n"
      "       taktor-cli play [--port-a NAME|ID] [--port-b NAME|ID] [--gs] [--gm]\n"
      "                       [--all-controllers] [--tempo BPM] [--memo] [--repeat]\n"
      "                       SONG.rcp|QUEUE.rcq...\n"
      "       taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [--resets] [--gs] [--gm]\n"
      "                       [--all-controllers] [--max-minutes N] [--soundfont PATH]\n"
      "                       [--fade SECONDS]\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string command = argv[1];
  taktor::cli::Args args(argv + 2, argv + argc);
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
    PrintUsage(stdout);
    return 0;
  }
  std::fprintf(stderr, "taktor-cli: unknown command '%s'\n", command.c_str());
  PrintUsage(stderr);
  return 2;
}
