// The one-line playback status, redrawn in place on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::cli {

struct PlayStatus {
  std::string title;  // UTF-8, safe to print (TerminalSafe)
  uint32_t elapsedMs = 0;
  uint32_t totalMs = 0;
  uint16_t measure = 0;
  uint16_t timeSignature = 0;  // the song's: high byte the beats, low byte the unit; 0 unknown
  uint16_t currentTempo = 0;   // with the song's own tempo changes
  uint16_t setTempo = 0;       // the song tempo, as set with + and -
  bool paused = false;
  bool stopped = false;   // by 's'; space plays the song again from its start
  bool loops = false;     // the song loops: totalMs is one pass
  uint16_t position = 0;  // the song's place in the queue, from 1; shown when count > 1
  uint16_t count = 0;     // songs in the queue
  std::string mix;        // mute, solo and transpose in force (MixStatusText); empty: none
};

// "title  m:ss / m:ss[ loops][  2/3]  bar 12 3/4  tempo 118/120[  mute A2  transpose +2]
// [#####.....]  paused" (the bar with the song's time signature), at most `width` - 1 columns
// wide, so that it never wraps. Where the room is short, the progress bar goes first, then the
// mix, the tempo, then the bar number, before the title is cut below a few characters; the times
// and the paused or stopped mark stay as long as they fit at all.
std::string FormatStatus(const PlayStatus& status, int width);

class StatusLine {
 public:
  // Draws only when standard output is a terminal (not TERM=dumb), and only when the text
  // changed.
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
