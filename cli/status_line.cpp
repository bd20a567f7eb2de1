#include "cli/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cli/terminal_keys.h"
#include "cli/terminal_text.h"
#include "player/core/preview/song_facts.h"

namespace taktor::cli {
namespace {

constexpr int kBarWidth = 20;
// The title keeps at least this many columns (or all of it when shorter) before the numbers
// give way.
constexpr int kMinTitleColumns = 16;
constexpr char kGap[] = "  ";
constexpr int kGapColumns = 2;

std::string Clock(uint32_t ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%u:%02u", ms / 60000, (ms / 1000) % 60);
  return text;
}

std::string ProgressBar(const PlayStatus& s) {
  const int filled = s.totalMs ? static_cast<int>(std::min<uint64_t>(
                                     kBarWidth, uint64_t{s.elapsedMs} * kBarWidth / s.totalMs))
                               : 0;
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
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
  // The last column stays free: a line that fills it wraps on some terminals.
  const int room = std::max(width - 1, 0);
  std::string times =
      kGap + Clock(s.elapsedMs) + " / " + Clock(s.totalMs) + (s.loops ? " loops" : "");
  if (s.count > 1) {
    times += kGap + std::to_string(s.position) + "/" + std::to_string(s.count);
  }
  const std::string mark = s.stopped ? "  stopped" : s.paused ? "  paused" : "";
  // The optional parts, the one given up first last.
  const std::string optional[] = {
      kGap + std::string("bar ") + std::to_string(s.measure) +
          (s.timeSignature != 0 ? " " + player::TimeSignatureText(s.timeSignature) : ""),
      kGap + std::string("tempo ") + std::to_string(s.currentTempo) + "/" +
          std::to_string(s.setTempo),
      s.mix.empty() ? std::string() : kGap + s.mix,
      kGap + ProgressBar(s),
  };
  const int titleWanted = std::min(DisplayColumns(s.title), kMinTitleColumns);
  std::string tail;
  for (int kept = std::size(optional); kept >= 0; --kept) {
    tail = times;
    for (int i = 0; i < kept; ++i) {
      tail += optional[i];
    }
    tail += mark;
    if (room - static_cast<int>(tail.size()) >= titleWanted) {
      break;
    }
  }
  const std::string title = CutToColumns(s.title, room - static_cast<int>(tail.size()));
  if (!title.empty()) {
    return title + tail;
  }
  // No room for any of the title: the numbers alone, without the gap before them.
  return tail.substr(kGapColumns, static_cast<size_t>(room));
}

// A terminal that says it takes no escape sequences gets no status line (it moves the cursor
// with them); the songs are then named line by line as without a terminal.
StatusLine::StatusLine() : active_(TakesEscapes(STDOUT_FILENO)) {}

void StatusLine::Show(const PlayStatus& status) {
  // From the background the line would be drawn over the shell's own; it comes back with fg.
  if (!active_ || !InForeground(STDOUT_FILENO)) {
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
