// How far a .wav export has come, on a terminal: "export: 42 % at 31.5x real time" on standard
// error, drawn over itself and cleared at the end. Nothing is drawn when standard error is not a
// terminal, when the terminal takes no escape sequences (TERM=dumb), or from the background.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace taktor::cli {

// "export: 42 % at 31.5x real time": `doneUs` of `totalUs` rendered, the last `spanUs` of it in
// `wallUs` ("export: 42 %" without a time to tell the speed by).
std::string FormatExportProgress(int64_t doneUs, int64_t totalUs, int64_t spanUs, int64_t wallUs);

class ExportProgress {
 public:
  // Whether standard error is a terminal that takes escape sequences.
  static bool Wanted();

  // `totalUs`: the length of the output (the render's end), for the percentage.
  explicit ExportProgress(int64_t totalUs);
  ~ExportProgress() { Clear(); }
  ExportProgress(const ExportProgress&) = delete;
  ExportProgress& operator=(const ExportProgress&) = delete;

  // From the rendering thread; draws at most ten times a second.
  void Report(int64_t doneUs);
  // Removes the line, so that what follows starts at the line's beginning.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  int64_t totalUs_;
  Clock::time_point from_{};  // when the first report came
  int64_t fromUs_ = -1;       // and how far the render was then
  Clock::time_point drawnAt_{};
  bool drawn_ = false;
};

}  // namespace taktor::cli
