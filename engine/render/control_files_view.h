// The control files the loaded song names, as the front ends list them.
#pragma once

#include <string>
#include <vector>

namespace taktor::render {

struct ControlFileView {
  bool gsd;             // a GSD file (GS modules); else a CM6 file (LA/PCM modules)
  char port;            // 'A' or 'B'
  std::string name;     // as the song stores it (Shift_JIS)
  bool found;           // a regular file of that name (in any case) is in the song's folder
  std::string refusal;  // a file of that name is there but is not read, and why
};

// In header order; empty without a song or when it names none.
std::vector<ControlFileView> LoadedControlFiles();

}  // namespace taktor::render
