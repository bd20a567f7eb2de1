// `taktor-cli export SONG... -o DIR/`: one file per song in DIR (named after the song's file,
// with the format's extension), each exported by a taktor-cli of its own, up to `jobs` at once.
// One progress line for the batch on a terminal, then a summary; an existing file is replaced
// only with `force`.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"

namespace taktor::cli {

struct BatchExport {
  std::vector<std::string> songs;
  std::string folder;     // ends in '/'
  std::string extension;  // ".mid", ".wav", ".flac", ...
  Args options;           // every option of the command but -o, -j and --force
  int jobs = 1;
  bool force = false;
  // Per song, when given: its file (in place of the folder, the song's stem and the extension)
  // and options of its own after the common ones; and what the summary calls the files.
  std::vector<std::string> targets;
  std::vector<Args> songOptions;
  std::string noun = "songs";
};

// Exit status: 0 when every song was written, 1 when any failed.
int RunBatchExport(const BatchExport& batch);

// The exports side by side by default: the machine's processors shared among the render threads
// of each (at least one).
int DefaultBatchJobs();

}  // namespace taktor::cli
