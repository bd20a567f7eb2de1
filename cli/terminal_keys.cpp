#include "cli/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

namespace taktor::cli {
namespace {

constexpr unsigned char kEscape = 0x1B;
// The bytes of one escape sequence come together; a longer gap after ESC means ESC alone.
constexpr int kSequenceGapMs = 30;

}  // namespace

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
  if (c != kEscape) {
    return c;
  }
  // The rest of an escape sequence follows at once; a lone ESC does not.
  std::string rest;
  for (;;) {
    pollfd more{STDIN_FILENO, POLLIN, 0};
    unsigned char next = 0;
    if (poll(&more, 1, kSequenceGapMs) <= 0 || read(STDIN_FILENO, &next, 1) != 1) {
      return rest.empty() ? kEscape : -1;
    }
    rest.push_back(static_cast<char>(next));
    const int key = KeyOfSequence(rest);
    if (key != 0) {
      return key;
    }
  }
}

int KeyOfSequence(const std::string& bytes) {
  static const struct {
    const char* sequence;
    int key;
  } kSequences[] = {{"[D", kKeyLeft},  {"[C", kKeyRight},        {"OD", kKeyLeft},
                    {"OC", kKeyRight}, {"[1;2D", kKeyShiftLeft}, {"[1;2C", kKeyShiftRight},
                    {"[H", kKeyHome},  {"OH", kKeyHome},         {"[1~", kKeyHome},
                    {"[7~", kKeyHome}};
  bool prefix = false;
  for (const auto& s : kSequences) {
    const std::string sequence = s.sequence;
    if (bytes == sequence) {
      return s.key;
    }
    prefix = prefix || sequence.rfind(bytes, 0) == 0;
  }
  return prefix ? 0 : -1;
}

}  // namespace taktor::cli
