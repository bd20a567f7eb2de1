#include "cli/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace taktor::cli {
namespace {

constexpr int kBarWidth = 20;

std::string Clock(uint32_t ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%u:%02u", ms / 60000, (ms / 1000) % 60);
  return text;
}

// Cuts UTF-8 text to `columns` characters (every character counted as one column; East Asian
// wide characters take two, so they count double).
std::string CutToColumns(const std::string& text, int columns) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    int width = len >= 3 ? 2 : 1;
    if (used + width > columns) {
      break;
    }
    out.append(text, i, len);
    used += width;
    i += len;
  }
  return out;
}

int TerminalWidth() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
    return ws.ws_col;
  }
  return 80;
}

}  // namespace

std::string FormatStatus(const PlayStatus& s, int width) {
  int filled = s.totalMs ? static_cast<int>(std::min<uint64_t>(
                               kBarWidth, uint64_t{s.elapsedMs} * kBarWidth / s.totalMs))
                         : 0;
  std::string bar = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
  char tail[128];
  std::snprintf(tail, sizeof tail, "  %s / %s  bar %u  tempo %u/%u  %s%s",
                Clock(s.elapsedMs).c_str(), Clock(s.totalMs).c_str(), s.measure, s.currentTempo,
                s.setTempo, bar.c_str(), s.paused ? "  paused" : "");
  int room = width - 1 - static_cast<int>(std::string(tail).size());
  return CutToColumns(s.title, std::max(room, 0)) + tail;
}

StatusLine::StatusLine() : active_(isatty(STDOUT_FILENO) != 0) {}

void StatusLine::Show(const PlayStatus& status) {
  if (!active_) {
    return;
  }
  std::string text = FormatStatus(status, TerminalWidth());
  if (drawn_ && text == shown_) {
    return;
  }
  std::printf("\r%s\x1b[K", text.c_str());
  std::fflush(stdout);
  shown_ = std::move(text);
  drawn_ = true;
}

void StatusLine::Finish() {
  if (active_ && drawn_) {
    std::printf("\n");
    std::fflush(stdout);
  }
  drawn_ = false;
  shown_.clear();
}

}  // namespace taktor::cli
