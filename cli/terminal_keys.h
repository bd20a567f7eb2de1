// Single key presses from the terminal: raw mode while the program runs in the terminal's
// foreground (restored on destruction, whatever the way out), and a read that waits at most a
// given time.
#pragma once

#include <termios.h>

#include <string>

namespace taktor::cli {

// Keys that come as escape sequences, as ReadKey returns them (above any byte).
constexpr int kKeyLeft = 0x101;
constexpr int kKeyRight = 0x102;
constexpr int kKeyShiftLeft = 0x103;
constexpr int kKeyShiftRight = 0x104;
constexpr int kKeyHome = 0x105;

// The key of an escape sequence from the bytes after ESC ("[D", "[1;2C", "OH", ...); -1 for a
// sequence that names none of them, 0 while `bytes` can still grow into one.
int KeyOfSequence(const std::string& bytes);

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
  // The next key (a byte, or one of the kKey values above for its escape sequence; a lone ESC
  // is 27), or -1 when none came within `timeoutMs` (also without keys, after waiting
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
