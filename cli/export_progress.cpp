#include "cli/export_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/terminal_keys.h"
#include "cli/terminal_text.h"

namespace taktor::cli {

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
  const auto wallUs = std::chrono::duration_cast<std::chrono::microseconds>(now - from_).count();
  const std::string text = FormatExportProgress(doneUs, totalUs_, doneUs - fromUs_, wallUs);
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
  drawnAt_ = now;
  drawn_ = true;
}

void ExportProgress::Clear() {
  if (drawn_) {
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    drawn_ = false;
  }
}

}  // namespace taktor::cli
