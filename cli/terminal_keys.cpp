#include "cli/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

namespace taktor::cli {

bool InForeground(int fd) {
  return tcgetpgrp(fd) == getpgrp();
}

TerminalKeys::TerminalKeys() : terminal_(isatty(STDIN_FILENO) != 0) {
  Enter();
}

TerminalKeys::~TerminalKeys() {
  Restore();
}

void TerminalKeys::Enter() {
  // Changing the modes from the background would stop the program (SIGTTOU).
  if (active_ || !terminal_ || !InForeground(STDIN_FILENO) ||
      tcgetattr(STDIN_FILENO, &saved_) != 0) {
    return;
  }
  termios raw = saved_;
  raw.c_lflag &= ~(ICANON | ECHO);  // keys one by one, unechoed; Ctrl-C and Ctrl-Z still signal
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void TerminalKeys::Restore() {
  if (active_) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    active_ = false;
  }
}

int TerminalKeys::ReadKey(int timeoutMs) {
  Enter();
  if (!active_) {
    poll(nullptr, 0, timeoutMs);
    return -1;
  }
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN)) {
    return -1;
  }
  unsigned char c = 0;
  if (read(STDIN_FILENO, &c, 1) != 1) {
    return -1;
  }
  return c;
}

}  // namespace taktor::cli
