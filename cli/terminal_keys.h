// Single key presses from the terminal: raw mode while the object lives (restored on
// destruction, whatever the way out), and a read that waits at most a given time.
#pragma once

#include <termios.h>

namespace taktor::cli {

class TerminalKeys {
 public:
  // Switches standard input to raw mode when it is a terminal.
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  bool Active() const { return active_; }
  // The next key, or -1 when none came within `timeoutMs` (also when not a terminal, after
  // waiting the same time, so that callers can use it as their pacing).
  int ReadKey(int timeoutMs);
  void Restore();

 private:
  bool active_ = false;
  termios saved_{};
};

}  // namespace taktor::cli
