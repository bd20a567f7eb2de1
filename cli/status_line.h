// The one-line playback status, redrawn in place on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::cli {

struct PlayStatus {
  std::string title;  // UTF-8
  uint32_t elapsedMs = 0;
  uint32_t totalMs = 0;
  uint16_t measure = 0;
  uint16_t currentTempo = 0;
  uint16_t setTempo = 0;
  bool paused = false;
};

// "title  m:ss / m:ss  bar 12  tempo 118/120  [#####.....]", cut to `width` columns.
std::string FormatStatus(const PlayStatus& status, int width);

class StatusLine {
 public:
  // Draws only when standard output is a terminal, and only when the text changed.
  StatusLine();
  bool Active() const { return active_; }
  void Show(const PlayStatus& status);
  // Ends the line, so that the next output starts on a fresh one.
  void Finish();

 private:
  bool active_ = false;
  bool drawn_ = false;
  std::string shown_;
};

}  // namespace taktor::cli
