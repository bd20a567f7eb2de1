// The engine's lifecycle exports: version, open, close, load and status. Every one runs on the
// client's thread; none lets an exception out.
#include <cerrno>
#include <cstdint>
#include <string>

#include "engine/api/engine_settings.h"
#include "engine/api/export_guard.h"
#include "engine/api/output_buffers.h"
#include "engine/engine_state.h"
#include "engine/engine_strings.h"
#include "engine/low_memory_guard.h"
#include "engine/play/play_control.h"
#include "engine/smpu/smpu_driver.h"
#include "engine/song/song_loader.h"
#include "platform/caller_memory.h"
#include "platform/timer.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

// Steps 2 to 11 of the open, once the handle has been accepted.
int16_t OpenEngine(uint16_t client, uint16_t window) {
  EngineState& e = g_engine;

  BeginLowMemoryGuard();
  const int16_t allocated = AllocateOutputBuffers();
  EndLowMemoryGuard();
  if (allocated != 0) {
    return allocated;
  }

  if (LoadEngineString(kStrSmpuPortA, e.smpuPortNames[0], sizeof e.smpuPortNames[0]) == 0 ||
      LoadEngineString(kStrSmpuPortB, e.smpuPortNames[1], sizeof e.smpuPortNames[1]) == 0) {
    ReleaseOutputBuffers();
    return ERR_RESOURCE;
  }

  e.clientHandle.store(client, std::memory_order_release);
  e.notifyWindow.store(window, std::memory_order_release);
  e.smpu.handle = -1;
  e.smpuViaDeviceName = 1;
  e.optionMask = 0;
  e.smpuActive = 0;
  e.useNoteOffMsg8nxx40 = 0;
  e.sendAllNoteOff = 0;
  e.sendActiveSensing = 0;
  e.retriggerMode = 0;
  e.noteOffStatus = 0x90;
  e.noteOffVelocity = 0;

  // The driver library is loaded when a device list or a play first needs it
  // (EnsureSmpuDriver); without it the S-MPU ports are simply not available.
  if (!SmpuDriverLoaded()) {
    e.smpuUnits = 0;
  }
  ArmSmpuDriverLoad();

  // The device flags are built when they or the list are first asked for (DeviceFlags), not
  // here: an open that plays nothing (an export) must not wake the MIDI and audio systems.
  e.deviceFlags = 0;
  e.deviceFlagsBuilt = false;

  e.midiOutHandle[0] = 0;
  e.midiOutHandle[1] = 0;

  const uint16_t minPeriod = platform::CurrentTimer().MinPeriodMs();
  e.timerMinPeriod = minPeriod != 0 ? minPeriod : 1;

  ReadEngineKeys();

  // A failure here leaves the engine open; TaktorClose releases what was allocated.
  return AllocateMidiHeader();
}

void CloseEngine() {
  EngineState& e = g_engine;
  StopPlayback();
  WaitUntilStopped();
  // A timer resolution still requested by a finished playback is not needed any more.
  if (e.timerPeriodActive != 0) {
    platform::CurrentTimer().EndPeriod(e.timerPeriodActive);
    e.timerPeriodActive = 0;
  }
  e.notifyWindow.store(0, std::memory_order_release);
  e.clientHandle.store(0, std::memory_order_release);
  ReleaseMidiHeader();
  ReleaseSong();
  CloseSmpuDriver();
  ReleaseOutputBuffers();
  e.smpuActive = 0;
}

int16_t LoadSongFile(const char* path) {
  EngineState& e = g_engine;
  StopPlayback();
  WaitUntilStopped();
  e.songLengthUs = 0;
  e.songLengthNowUs.store(0, std::memory_order_relaxed);
  // A missing path is a file that cannot be opened.
  const int16_t result = LoadSong(path != nullptr ? path : "");
  const int reason = errno;  // the open's, for the caller
  if (result != 0 && e.songBlock != nullptr) {
    // A file that cannot even be opened leaves the previous song in place in the loader; after
    // a failed load no song may remain, whatever went wrong.
    ReleaseSong();
  }
  e.elapsedMs.store(0, std::memory_order_relaxed);
  e.playedTicks.store(0, std::memory_order_relaxed);
  errno = reason;
  return result;
}

}  // namespace
}  // namespace taktor::engine

using taktor::engine::g_engine;
using taktor::engine::IsClient;
using taktor::engine::LockedExport;

namespace {
constexpr size_t kMostPathBytes = 4095;  // PATH_MAX, its NUL aside
}  // namespace

// Library exit: nothing to do. Returns 1.
extern "C" TAKTOR_API int16_t WEP(int16_t /*exitType*/) {
  return 1;
}

// The interface version the player checks before it uses the device list calls.
extern "C" TAKTOR_API uint16_t TaktorGetAPIVersion(void) {
  return TAKTOR_API_VERSION;
}

// Opens the engine for one client. Results: 0; 30000 already open; 30001 handle 0; 30010 no
// memory for the rings; 32766 a port name string is missing (the engine then stays closed);
// 30011 the exclusive message header could not be allocated (the engine is then open).
extern "C" TAKTOR_API int16_t TaktorOpen(uint16_t client, uint16_t notifyWindow) {
  return LockedExport(ERR_NO_MEMORY, [&]() -> int16_t {
    if (g_engine.clientHandle.load(std::memory_order_acquire) != 0) {
      return ERR_ALREADY_OPEN;
    }
    if (client == 0) {
      return ERR_BAD_HANDLE;
    }
    return taktor::engine::OpenEngine(client, notifyWindow);
  });
}

// Stops playback and frees everything the engine holds. Results: 0; 30001.
extern "C" TAKTOR_API int16_t TaktorClose(uint16_t client) {
  return LockedExport(ERR_BAD_HANDLE, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    taktor::engine::CloseEngine();
    return 0;
  });
}

// Stops playback and loads the song file at `path` in place of the current song. Results: 0;
// 30001; the loader's 30010, 30011, 30020 to 30023. After 30020 errno holds the reason the
// open gave, or 0 when the file is not a regular one.
extern "C" TAKTOR_API int16_t TaktorLoad(uint16_t client, const char* path) {
  int reason = 0;
  const int16_t result = LockedExport(ERR_FILE_READ, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    // The caller's path is read in a step that fails instead of faulting (null stays a file
    // that cannot be opened).
    std::string own;
    if (path != nullptr) {
      const auto read = taktor::platform::CopyStringFromCaller(path, kMostPathBytes, &own);
      if (read == taktor::platform::StringRead::kUnreadable) {
        return ERR_BAD_POINTER;
      }
      if (read == taktor::platform::StringRead::kTooLong) {
        reason = ENAMETOOLONG;
        return ERR_FILE_OPEN;
      }
    }
    const int16_t code = taktor::engine::LoadSongFile(path != nullptr ? own.c_str() : nullptr);
    reason = errno;
    return code;
  });
  if (result == ERR_FILE_OPEN) {
    errno = reason;
  }
  return result;
}

// The play state (0 stopped, 1 playing, 2 paused), or 30001.
extern "C" TAKTOR_API int16_t TaktorStatus(uint16_t client) {
  return LockedExport(ERR_BAD_HANDLE, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    return g_engine.playState.load(std::memory_order_acquire);
  });
}
