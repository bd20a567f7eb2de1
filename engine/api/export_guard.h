// What every export with a client handle does first, and the frame that keeps exceptions from
// leaving an export.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <new>

#include "engine/engine_state.h"
#include "platform/log.h"

namespace taktor::engine {

// True for the handle given to TaktorOpen. Handle 0 marks the closed engine and is never a
// client's, so no call reaches the buffers of a closed engine.
inline bool IsClient(uint16_t client) {
  return client != 0 && client == g_engine.clientHandle.load(std::memory_order_acquire);
}

// Runs `body` (returning a result code); an exception becomes ERR_NO_MEMORY for a failed
// allocation and `onFailure` for anything else, its reason logged. The lines the timer thread
// recorded are written first: every client call passes here.
template <typename Body>
int16_t GuardedExport(int16_t onFailure, Body&& body) noexcept {
  try {
    platform::DrainRealtimeLog();
    return body();
  } catch (const std::bad_alloc&) {
    platform::Log(platform::LogLevel::kError, "engine: out of memory");
    return ERR_NO_MEMORY;
  } catch (const std::exception& e) {
    platform::Log(platform::LogLevel::kError, "engine: %s", e.what());
    return onFailure;
  } catch (...) {
    platform::Log(platform::LogLevel::kError, "engine: a call failed for an unknown reason");
    return onFailure;
  }
}

// The one lock of the client's exports: each holds it for its whole run, so calls from several
// threads take turns instead of meeting on the song and the rings. Recursive, because an export
// may call another. The timer thread and the driver's callbacks never take it (they would wait
// on an export that waits for them); they keep to the atomics and busy flags.
inline std::recursive_mutex g_exportLock;

// GuardedExport under the export lock: the frame of every export a client calls.
template <typename Body>
int16_t LockedExport(int16_t onFailure, Body&& body) noexcept {
  return GuardedExport(onFailure, [&]() -> int16_t {
    std::lock_guard<std::recursive_mutex> turn(g_exportLock);
    return body();
  });
}

}  // namespace taktor::engine
