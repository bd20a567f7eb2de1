// The songs a command line names: songs as given, and the songs each queue file (.rcq) lists.
#pragma once

#include <string>
#include <vector>

namespace taktor::cli {

// Songs as given and the songs of each queue file, in order; a queue file's relative paths name
// the songs beside it when they are there. A queue file that cannot be read and a path too long
// for the queue are reported on stderr and set `failed`; nested queue files and empty lists are
// reported too.
std::vector<std::string> ExpandFiles(const std::vector<std::string>& files, bool* failed);

}  // namespace taktor::cli
