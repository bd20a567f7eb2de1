#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace taktor::platform {
namespace {

void StderrSink(void*, LogLevel level, const char* line) {
  std::fprintf(stderr, "taktor: %s: %s\n", LogLevelName(level), line);
}

struct SinkState {
  std::mutex mutex;  // serialises sinks and the drain
  LogSink sink = StderrSink;
  void* user = nullptr;
};

SinkState& Sink() {
  static SinkState* state = new SinkState;  // never destroyed: logging works during exit
  return *state;
}

std::atomic<int> g_level{static_cast<int>(LogLevel::kWarning)};

// Real-time records: a bounded multi-producer ring. A producer claims a ticket, writes the slot
// and publishes it by storing the ticket + 1 into the slot's sequence; the drain reads slots in
// ticket order while they are published.
constexpr uint32_t kSlots = 256;
struct Slot {
  std::atomic<uint64_t> sequence{0};
  LogLevel level = LogLevel::kDebug;
  const char* text = nullptr;
  int64_t a = 0;
  int64_t b = 0;
};
Slot g_slots[kSlots];
std::atomic<uint64_t> g_head{0};  // next ticket to claim
std::atomic<uint64_t> g_tail{0};  // next ticket to drain; advanced under the sink mutex
std::atomic<uint64_t> g_dropped{0};

void Emit(LogLevel level, const char* line) {
  // Caller holds the sink mutex.
  SinkState& s = Sink();
  s.sink(s.user, level, line);
}

int DrainLocked() {
  int lines = 0;
  for (;;) {
    const uint64_t tail = g_tail.load(std::memory_order_relaxed);
    Slot& slot = g_slots[tail % kSlots];
    if (slot.sequence.load(std::memory_order_acquire) != tail + 1) {
      break;
    }
    char line[1024];
    std::snprintf(line, sizeof line, "%s (%lld, %lld)", slot.text, static_cast<long long>(slot.a),
                  static_cast<long long>(slot.b));
    const LogLevel level = slot.level;
    // Free the slot for the producer one lap ahead.
    slot.sequence.store(0, std::memory_order_relaxed);
    g_tail.store(tail + 1, std::memory_order_release);
    if (LogEnabled(level)) {
      Emit(level, line), ++lines;
    }
  }
  const uint64_t dropped = g_dropped.exchange(0, std::memory_order_relaxed);
  if (dropped != 0) {
    char line[128];
    std::snprintf(line, sizeof line, "%llu real-time log records were lost (all slots in use)",
                  static_cast<unsigned long long>(dropped));
    Emit(LogLevel::kWarning, line);
    ++lines;
  }
  return lines;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug:
      return "debug";
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
  }
  return "log";
}

void SetLogSink(LogSink sink, void* user, LogSink* previous, void** previousUser) {
  SinkState& s = Sink();
  std::lock_guard lock(s.mutex);
  if (previous != nullptr) {
    *previous = s.sink;
  }
  if (previousUser != nullptr) {
    *previousUser = s.user;
  }
  s.sink = sink != nullptr ? sink : StderrSink;
  s.user = sink != nullptr ? user : nullptr;
}

void SetLogLevel(LogLevel level) {
  g_level.store(static_cast<int>(level));
}
LogLevel GetLogLevel() {
  return static_cast<LogLevel>(g_level.load());
}
bool LogEnabled(LogLevel level) {
  return static_cast<int>(level) >= g_level.load();
}

void Log(LogLevel level, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  try {
    SinkState& s = Sink();
    std::lock_guard lock(s.mutex);
    DrainLocked();
    if (LogEnabled(level)) {
      Emit(level, line);
    }
  } catch (...) {
    // A lock that cannot be taken: the line is lost, the caller goes on.
  }
}

void LogFromRealtime(LogLevel level, const char* text, int64_t a, int64_t b) {
  uint64_t ticket = g_head.load(std::memory_order_relaxed);
  for (;;) {
    // The slot of `ticket` is free once the ticket a lap before it has been drained.
    if (ticket - g_tail.load(std::memory_order_acquire) >= kSlots) {
      g_dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (g_head.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) {
      Slot& slot = g_slots[ticket % kSlots];
      slot.level = level;
      slot.text = text;
      slot.a = a;
      slot.b = b;
      slot.sequence.store(ticket + 1, std::memory_order_release);
      return;
    }
  }
}

int DrainRealtimeLog() {
  // Nothing recorded: no lock taken (the client's exports drain on every call).
  if (g_head.load(std::memory_order_acquire) == g_tail.load(std::memory_order_acquire) &&
      g_dropped.load(std::memory_order_relaxed) == 0) {
    return 0;
  }
  try {
    SinkState& s = Sink();
    std::lock_guard lock(s.mutex);
    return DrainLocked();
  } catch (...) {
    return 0;
  }
}

}  // namespace taktor::platform
