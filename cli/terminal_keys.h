// Single key presses from the terminal: raw mode while the program runs in the terminal's
// foreground (restored on destruction, whatever the way out), and a read that waits at most a
// given time.
#pragma once

#include <termios.h>

namespace taktor::cli {

// True when this process is in the foreground of the terminal on `fd`.
bool InForeground(int fd);

class TerminalKeys {
 public:
  // Switches standard input to raw mode when it is a terminal and this process has it in
  // the foreground. A program started in the background leaves the terminal alone until it
  // is brought to the foreground.
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // True while keys are read (raw mode is on).
  bool Active() const { return active_; }
  // The next key, or -1 when none came within `timeoutMs` (also without keys, after waiting
  // the same time, so that callers can use it as their pacing). Enters raw mode first when the
  // program has come to the foreground meanwhile.
  int ReadKey(int timeoutMs);
  // Gives the terminal its own modes back (before a suspension and at the end).
  void Restore();

 private:
  void Enter();

  bool terminal_ = false;
  bool active_ = false;
  termios saved_{};
};

}  // namespace taktor::cli
