// The exports that start, pause and stop playback: their argument checks, then play control.
// Called on the client's thread; none lets an exception out.
#include <cstdint>
#include <cstring>

#include "engine/api/export_guard.h"
#include "engine/api/text_compare.h"
#include "engine/engine_state.h"
#include "engine/play/play_control.h"
#include "engine/smpu/smpu_driver.h"
#include "platform/caller_memory.h"
#include "platform/midi_out.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

// The ids an S-MPU port is listed under.
bool IsListedSmpuId(int16_t id) {
  const uint16_t u = static_cast<uint16_t>(id);
  return u == DEVICE_ID_SMPU1_A || u == DEVICE_ID_SMPU1_B || u == DEVICE_ID_SMPU2_A ||
         u == DEVICE_ID_SMPU2_B;
}

// Any id with a unit bit in its high byte is handed to the S-MPU path.
bool IsSmpuId(int16_t id) {
  return id != DEVICE_ID_MAPPER && (static_cast<uint16_t>(id) >> 8 & 0x30) != 0;
}

// While the S-MPU is reached through its MME port names, a request naming exactly those ports
// plays on unit #1's sequencer instead. Fails with 30002 for an S-MPU id, which is not listed
// in that mode.
int16_t MapSmpuPortNames(const int16_t* ports, int16_t count, int16_t mapped[2]) {
  bool allSmpu = true;
  for (int i = 0; i < count; ++i) {
    mapped[i] = ports[i];
    if (IsListedSmpuId(ports[i])) {
      return ERR_BAD_PARAMETER;
    }
    if (ports[i] == DEVICE_ID_MAPPER) {
      allSmpu = false;
      continue;
    }
    platform::MidiOutCaps caps{};
    bool matched = false;
    if (platform::CurrentMidiOut().GetDevCaps(ports[i], &caps) == platform::MIDI_OK) {
      caps.productName[sizeof caps.productName - 1] = '\0';
      for (int j = 0; j < 2 && !matched; ++j) {
        if (CompareTextNoCase(caps.productName, g_engine.smpuPortNames[j]) == 0) {
          mapped[i] = static_cast<int16_t>(DEVICE_ID_SMPU1_A + j);
          matched = true;
        }
      }
    }
    if (!matched) {
      allSmpu = false;
    }
  }
  if (!allSmpu) {
    for (int i = 0; i < count; ++i) {
      mapped[i] = ports[i];
    }
  }
  return 0;
}

int16_t Play(const int16_t* ports, int16_t count) {
  EngineState& e = g_engine;
  if (e.songBlock == nullptr) {
    return ERR_NO_SONG;
  }
  if (count < 1 || count > 2 || ports == nullptr) {
    return ERR_BAD_PARAMETER;
  }
  // The caller's array is read once, in a step that fails instead of faulting.
  int16_t given[2] = {0, 0};
  if (!platform::CopyFromCaller(given, ports, sizeof given[0] * static_cast<size_t>(count))) {
    return ERR_BAD_POINTER;
  }
  EnsureSmpuDriver();  // an id from an earlier list may name one of its ports
  int16_t ids[2] = {given[0], given[1]};
  if (e.smpuViaDeviceName != 0) {
    const int16_t mapped = MapSmpuPortNames(given, count, ids);
    if (mapped != 0) {
      return mapped;
    }
  }
  int smpuIds = 0;
  for (int i = 0; i < count; ++i) {
    if (IsSmpuId(ids[i])) {
      ++smpuIds;
    }
  }
  if (smpuIds != 0 && smpuIds != count) {
    return ERR_PORT_MIX;
  }
  e.portIds[0] = ids[0];
  e.portIds[1] = count > 1 ? ids[1] : int16_t{0};
  return PlayControlPlay(smpuIds != 0, count);
}

}  // namespace
}  // namespace taktor::engine

using taktor::engine::g_engine;
using taktor::engine::IsClient;
using taktor::engine::LockedExport;

// Starts the loaded song from its beginning on `count` (1 or 2) ports, or resumes a paused one.
// Results: 0; 30001; 30030 no song; 30002 bad count or an S-MPU id that is not listed; 30005
// S-MPU and other ports mixed; 31001 no timer; an MME open error passed through.
extern "C" TAKTOR_API int16_t TaktorPlay(uint16_t client, const int16_t* ports, int16_t count) {
  return LockedExport(ERR_TIMER, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    return taktor::engine::Play(ports, count);
  });
}

// Pauses playback (silencing the outputs); from the stopped state only the state changes.
// Results: 0; 30001; 30030 no song.
extern "C" TAKTOR_API int16_t TaktorPause(uint16_t client) {
  return LockedExport(ERR_NO_SONG, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    if (g_engine.songBlock == nullptr) {
      return ERR_NO_SONG;
    }
    return taktor::engine::PlayControlPause();
  });
}

// Stops playback; with `wait` nonzero returns once the play state reads stopped. Results: 0;
// 30001; 30030 no song.
extern "C" TAKTOR_API int16_t TaktorStop(uint16_t client, int16_t wait) {
  return LockedExport(ERR_NO_SONG, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    if (g_engine.songBlock == nullptr) {
      return ERR_NO_SONG;
    }
    return taktor::engine::PlayControlStop(wait);
  });
}
