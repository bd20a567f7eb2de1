/*
 * Appends failure lines to a list guarded by a mutex and hands the whole list to a taker, so
 * reporter and taker may be on different threads.
 */
#include "platform/output_file_errors.h"

#include <mutex>

#include "platform/log.h"

namespace taktor::platform {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_errors;

}  // namespace

void ReportOutputFileError(const std::string& device, const std::string& reason) {
  const std::string line = device + ": " + reason;
  Log(LogLevel::kError, "%s", line.c_str());
  try {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_errors.push_back(line);
  } catch (...) {
    // Out of memory: the line was logged.
  }
}

std::vector<std::string> TakeOutputFileErrors() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> errors;
  // Leaves the shared list empty, so a line is handed out once.
  errors.swap(g_errors);
  return errors;
}

}  // namespace taktor::platform
