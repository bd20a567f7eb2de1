// Collects the process log's lines at or above a level while it lives, one "level: line" a
// line, and puts the previous sink back afterwards.
#pragma once

#include <string>

#include "platform/log.h"

namespace taktor::test {

class LogCapture {
 public:
  explicit LogCapture(platform::LogLevel least = platform::LogLevel::kWarning) : least_(least) {
    platform::SetLogSink(&LogCapture::Collect, this, &previous_, &previousUser_);
  }
  ~LogCapture() { platform::SetLogSink(previous_, previousUser_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& Text() const { return text_; }

 private:
  static void Collect(void* user, platform::LogLevel level, const char* line) {
    auto* self = static_cast<LogCapture*>(user);
    if (level < self->least_) {
      return;
    }
    self->text_ += std::string(platform::LogLevelName(level)) + ": " + line + "\n";
  }
  platform::LogLevel least_;
  platform::LogSink previous_ = nullptr;
  void* previousUser_ = nullptr;
  std::string text_;
};

}  // namespace taktor::test
