#include "cli/export_progress.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/terminal_keys.h"
#include "cli/terminal_text.h"

namespace taktor::cli {
namespace {

// A signal that ends the program while the line is drawn clears it first, then goes on to what
// was there before (the removal of the export's temporary file, then the default action).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_before[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void ClearAndPassOn(int signal) {
  static const char kClear[] = "\r\x1b[K";
  ssize_t written = write(STDERR_FILENO, kClear, sizeof kClear - 1);
  (void)written;
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    if (kEndingSignals[i] == signal) {
      sigaction(signal, &g_before[i], nullptr);
    }
  }
  raise(signal);  // delivered once this handler returns, to the handler before it
}

void CatchEndingSignals(bool on) {
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    if (on) {
      struct sigaction action {};
      action.sa_handler = ClearAndPassOn;
      sigemptyset(&action.sa_mask);
      sigaction(kEndingSignals[i], &action, &g_before[i]);
    } else {
      sigaction(kEndingSignals[i], &g_before[i], nullptr);
    }
  }
}

}  // namespace

std::string FormatExportProgress(int64_t doneUs, int64_t totalUs, int64_t spanUs, int64_t wallUs) {
  const int64_t percent = totalUs > 0 ? std::clamp<int64_t>(doneUs * 100 / totalUs, 0, 100) : 0;
  char text[64];
  if (wallUs > 0) {
    std::snprintf(text, sizeof text, "export: %lld %% at %.1fx real time",
                  static_cast<long long>(percent),
                  static_cast<double>(spanUs) / static_cast<double>(wallUs));
  } else {
    std::snprintf(text, sizeof text, "export: %lld %%", static_cast<long long>(percent));
  }
  return text;
}

bool ExportProgress::Wanted() {
  return TakesEscapes(STDERR_FILENO);
}

ExportProgress::ExportProgress(int64_t totalUs) : totalUs_(totalUs) {}

void ExportProgress::Report(int64_t doneUs) {
  const Clock::time_point now = Clock::now();
  if (drawn_ && now - drawnAt_ < std::chrono::milliseconds(100)) {
    return;
  }
  if (!InForeground(STDERR_FILENO)) {
    return;
  }
  // The speed is counted from the first report on, so that loading the SoundFont is not in it.
  if (!drawn_ && fromUs_ < 0) {
    from_ = now;
    fromUs_ = doneUs;
  }
  if (!drawn_) {
    // Caught only now, after the export's file has set up its own cleanup for them.
    CatchEndingSignals(true);
  }
  const auto wallUs = std::chrono::duration_cast<std::chrono::microseconds>(now - from_).count();
  const std::string text = FormatExportProgress(doneUs, totalUs_, doneUs - fromUs_, wallUs);
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
  drawnAt_ = now;
  drawn_ = true;
}

void ExportProgress::Clear() {
  if (drawn_) {
    CatchEndingSignals(false);
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    drawn_ = false;
  }
}

}  // namespace taktor::cli
