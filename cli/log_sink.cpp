#include "cli/log_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/terminal_text.h"
#include "platform/log.h"

namespace taktor::cli {
namespace {

// On a terminal the line may hold the status line or an export's progress, drawn without a line
// end: it is cleared first, so that the message stands on a line of its own (the status is drawn
// again below it).
void PrintLine(void*, platform::LogLevel level, const char* line) {
  static const bool clearFirst = TakesEscapes(STDERR_FILENO);
  std::fprintf(stderr, "%staktor-cli: %s: %s\n", clearFirst ? "\r\x1b[K" : "",
               platform::LogLevelName(level), line);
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
