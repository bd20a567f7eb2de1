#include "cli/log_sink.h"

#include <algorithm>
#include <cstdio>

#include "platform/log.h"

namespace taktor::cli {
namespace {

void PrintLine(void*, platform::LogLevel level, const char* line) {
  std::fprintf(stderr, "taktor-cli: %s: %s\n", platform::LogLevelName(level), line);
}

}  // namespace

bool TakeVerbose(Args& args) {
  const auto end = std::remove(args.begin(), args.end(), "--verbose");
  const bool found = end != args.end();
  args.erase(end, args.end());
  return found;
}

void InstallLogSink(bool verbose) {
  platform::SetLogSink(PrintLine, nullptr);
  platform::SetLogLevel(verbose ? platform::LogLevel::kDebug : platform::LogLevel::kWarning);
}

}  // namespace taktor::cli
