// Logging: one process-wide sink for the reasons behind failures, in levels. Libraries and the
// device layer report here instead of writing to stderr or dropping what they caught; the front
// ends choose where lines go (the terminal's stderr, the window's status strip).
//
// The real-time threads never format text: LogFromRealtime records a static text and two numbers
// into a preallocated slot, without locking or allocating, and the line is written later by
// DrainRealtimeLog on an ordinary thread (every Log call drains first, so order is kept).
#pragma once

#include <cstdint>

namespace taktor::platform {

enum class LogLevel : int { kDebug = 0, kInfo = 1, kWarning = 2, kError = 3 };

// Receives each line (without a line end) at or above the set level. Called on the thread that
// logs or drains; a sink must not call Log itself.
using LogSink = void (*)(void* user, LogLevel level, const char* line);

// Installs `sink` (null: the default, which writes "taktor: warning: ..." to stderr) and returns
// the one it replaces through `previous` / `previousUser` when they are not null.
void SetLogSink(LogSink sink, void* user, LogSink* previous = nullptr,
                void** previousUser = nullptr);
// Lines below `level` are dropped (default: kWarning).
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();
bool LogEnabled(LogLevel level);

// printf-style; never throws. Lines longer than 1 KiB are cut.
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// For threads that must neither lock nor allocate: `text` must be a string literal (it is kept
// by address). The line reads "TEXT (A, B)". When the slots are full the record is counted and
// the count reported with the next drained line.
void LogFromRealtime(LogLevel level, const char* text, int64_t a = 0, int64_t b = 0);
// Writes the lines recorded by LogFromRealtime; returns how many.
int DrainRealtimeLog();

const char* LogLevelName(LogLevel level);

}  // namespace taktor::platform
