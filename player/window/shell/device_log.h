// What the device layer and the engine report through the logging facility, kept for the user:
// the last lines are shown in the log window that the about box opens, and the lines logged
// during a failed play start are added to its message box. Every line still goes to the sink
// that was installed before (stderr by default).
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"

namespace taktor::window {

class DeviceLog {
 public:
  static constexpr size_t kKeptLines = 200;

  static DeviceLog& Instance();

  // Becomes the process's log sink (idempotent); Uninstall puts the previous one back.
  void Install();
  void Uninstall();

  // Remembers where the log stands now; SinceMark returns the warnings and errors logged after
  // it, one per line.
  void Mark();
  std::string SinceMark() const;
  // The kept lines, oldest first, each with its level's name.
  std::vector<std::string> Lines() const;
  void Clear();

  // Adds a line as the sink would (for the sink itself and for the player's own reports).
  void Add(platform::LogLevel level, const char* line);

 private:
  static void Sink(void* user, platform::LogLevel level, const char* line);

  mutable std::mutex mutex_;
  struct Line {
    platform::LogLevel level;
    std::string text;
  };
  std::deque<Line> lines_;
  size_t added_ = 0;  // lines ever added; lines_ holds the last of them
  size_t mark_ = 0;
  bool installed_ = false;
  platform::LogSink previous_ = nullptr;
  void* previousUser_ = nullptr;
};

}  // namespace taktor::window
