/*
 * Keeps the latest log lines in memory and hands those that arrive through the sink on to the sink
 * installed before. Lines given straight to Add are kept but not handed on. Positions are counted
 * in lines ever added, so a mark keeps its meaning when old lines drop out.
 */
#include "player/window/shell/device_log.h"

namespace taktor::window {

DeviceLog& DeviceLog::Instance() {
  static DeviceLog log;
  return log;
}

void DeviceLog::Install() {
  if (installed_) {
    return;
  }
  platform::SetLogSink(&DeviceLog::Sink, this, &previous_, &previousUser_);
  installed_ = true;
}

void DeviceLog::Uninstall() {
  if (!installed_) {
    return;
  }
  platform::SetLogSink(previous_, previousUser_);
  installed_ = false;
}

void DeviceLog::Sink(void* user, platform::LogLevel level, const char* line) {
  auto* self = static_cast<DeviceLog*>(user);
  self->Add(level, line);
  if (self->previous_ != nullptr) {
    self->previous_(self->previousUser_, level, line);
  }
}

void DeviceLog::Add(platform::LogLevel level, const char* line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back({level, line != nullptr ? line : ""});
  ++added_;
  while (lines_.size() > kKeptLines) {
    lines_.pop_front();
  }
}

void DeviceLog::Mark() {
  std::lock_guard<std::mutex> lock(mutex_);
  mark_ = added_;
}

std::string DeviceLog::SinceMark() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  // Number of the oldest kept line: with 250 added and 200 kept it is 50, so a mark at 30 starts
  // from 50.
  const size_t first = added_ - lines_.size();
  for (size_t i = std::max(mark_, first); i < added_; ++i) {
    const Line& line = lines_[i - first];
    if (line.level < platform::LogLevel::kWarning) {
      continue;
    }
    if (!text.empty()) {
      text += '\n';
    }
    text += line.text;
  }
  return text;
}

std::vector<std::string> DeviceLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const Line& line : lines_) {
    out.push_back(std::string(platform::LogLevelName(line.level)) + ": " + line.text);
  }
  return out;
}

void DeviceLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
  // The count runs on over a clear, so the mark moves up to it.
  mark_ = added_;
}

}  // namespace taktor::window
