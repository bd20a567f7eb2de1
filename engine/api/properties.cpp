// The property exports: numbered 16- and 32-bit values of the engine and the loaded song. Called
// on the client's thread while playback may run; no exception leaves them. The getters only
// read: a loaded song is addressable from its load on, so they have nothing to make ready.
#include "engine/api/properties.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/api/export_guard.h"
#include "engine/engine_state.h"
#include "engine/sequencer/channel_view.h"
#include "engine/sequencer/endless_passes.h"
#include "engine/song/song_header.h"
#include "engine/song/song_loader.h"
#include "engine/song/track_events.h"
#include "engine/song/track_ports.h"
#include "platform/caller_memory.h"
#include "platform/memory_check.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

constexpr uint16_t kInterfaceLevel = 40;
constexpr uint16_t kMmePeriodMin = 1;
constexpr uint16_t kMmePeriodMax = 15;
constexpr uint16_t kSmpuPeriodMin = 5;
constexpr uint16_t kSmpuPeriodMax = 20;
constexpr uint16_t kMaxLoopFadeSeconds = 600;

// Handed out as the title and memo while no song is loaded.
const char kNoText[] = "";
const char kEngineVersion[] = TAKTOR_ENGINE_VERSION;

// What a Get reports: the value, and 0 or ERR_NO_SONG (with the placeholder as the value).
struct WordResult {
  uint16_t value;
  int16_t code;
};
struct LongResult {
  uint32_t value;
  int16_t code;
};

bool HasSong() {
  return g_engine.songBlock != nullptr;
}

void MakeSongAddressable() {
  if (HasSong()) {
    LockTracks();
  }
}

uint16_t HalfNotBelow(uint16_t period, uint16_t minimum) {
  const uint16_t half = static_cast<uint16_t>(period / 2);
  return half < minimum ? minimum : half;
}

uint16_t NotBelow(uint16_t value, uint16_t minimum) {
  return value < minimum ? minimum : value;
}

// Beats per minute now: the song's own tempo changes and the tempo ratio are in usPerTick. A
// stored timebase of 0 counts as 1, as it does for the clock.
uint16_t CurrentTempo() {
  const uint32_t usPerTick = g_engine.usPerTick.load(std::memory_order_acquire);
  const uint32_t timebase = g_engine.timebase != 0 ? g_engine.timebase : 1;
  if (usPerTick == 0) {
    return 0xFFFF;
  }
  // The tick is whole microseconds, so a tempo near the top of RCP3.0's 16 bits comes out a
  // little above it: the word holds at most 0xFFFF.
  return static_cast<uint16_t>(std::min<uint32_t>(60000000u / timebase / usPerTick, 0xFFFF));
}

// Beats played, counted from the song's start offset; 0 before it.
uint32_t ElapsedBeats() {
  const EngineState& e = g_engine;
  if (e.playState.load(std::memory_order_acquire) == PLAY_STOPPED || e.timebase == 0) {
    return 0;
  }
  // The start offset is negative when every track starts late (step shifts of 2 and more):
  // compared as a signed number, so that those songs count their beats too.
  const int64_t beats = e.playedTicks.load(std::memory_order_acquire) / e.timebase;
  const int64_t counted = beats - int64_t{e.startOffset};
  return counted <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(counted, UINT32_MAX));
}

// The values of the song's form and header.
uint16_t SongFormValue(const SongBlock& song, uint16_t id) {
  switch (id) {
    case PROP_SONG_FORMAT:
      return song.format == SONG_FORMAT_RCP3 ? TAKTOR_SONG_RCP3 : TAKTOR_SONG_RCP;
    case PROP_TRACK_COUNT:
      return song.trackCount;
    case PROP_TIMEBASE:
      return HeaderTimebase(song);
    case PROP_TIME_SIGNATURE: {
      const TimeSignature ts = SongTimeSignature(song);
      return static_cast<uint16_t>(ts.beats << 8 | ts.beatUnit);
    }
    case PROP_KEY:
      return HeaderKey(song);
    case PROP_TITLE_SIZE:
      return static_cast<uint16_t>(SongHeaderText(song).titleSize);
    case PROP_PLAY_BIAS:
      return static_cast<uint16_t>(HeaderPlayBias(song));
    case PROP_STORED_TIME_SIGNATURE:
      return static_cast<uint16_t>(HeaderBeats(song) << 8 | HeaderBeatUnit(song));
    default:
      return static_cast<uint16_t>(SongHeaderText(song).memoLineSize);
  }
}

// The ports the song sends on (bit 0 port A, bit 1 port B): those its playing tracks name, and
// port B when it names a control file for it.
uint16_t PortsUsed(const SongBlock& song) {
  uint16_t ports = 0;
  for (int t = 0; t < song.trackCount; ++t) {
    const TrackSlot& slot = song.trackSlots[t];
    if (slot.pointer != nullptr && slot.size > TrackHeaderSize() + g_engine.eventSize) {
      ports |= TrackPorts(slot.pointer, slot.size);
    }
  }
  return NamesControlFileForPortB(song) ? ports | 2 : ports;
}

bool GetWordValue(uint16_t id, WordResult& r) {
  const EngineState& e = g_engine;
  const bool song = HasSong();
  switch (id) {
    case kPropInterfaceLevel:
      r = {kInterfaceLevel, 0};
      return true;
    case kPropSongTempo:
      r = song ? WordResult{e.songTempo.load(std::memory_order_acquire), 0}
               : WordResult{0xFFFF, ERR_NO_SONG};
      return true;
    case kPropCurrentTempo:
      r = song ? WordResult{CurrentTempo(), 0} : WordResult{0xFFFF, ERR_NO_SONG};
      return true;
    case kPropCurrentMeasure:
      r = song ? WordResult{e.currentMeasure.load(std::memory_order_acquire), 0}
               : WordResult{0, ERR_NO_SONG};
      return true;
    case kPropDeviceFlags:
      r = {DeviceFlags(), 0};
      return true;
    case kPropSmpuViaDeviceName:
      r = {static_cast<uint16_t>(e.smpuViaDeviceName), 0};
      return true;
    case kPropMmePlayTimePeriod:
      r = {e.mmePlayTimePeriod, 0};
      return true;
    case kPropSmpuParseTimePeriod:
      r = {e.smpuParseTimePeriod, 0};
      return true;
    case kPropLoopPasses:
      r = {e.loopLimit.passes, 0};
      return true;
    case kPropLoopFadeSeconds:
      r = {e.loopLimit.fadeSeconds, 0};
      return true;
    case kPropControlFiles:
      r = {static_cast<uint16_t>(e.controlFiles ? 1 : 0), 0};
      return true;
    case PROP_SONG_FORMAT:
    case PROP_TRACK_COUNT:
    case PROP_TIMEBASE:
    case PROP_TIME_SIGNATURE:
    case PROP_KEY:
    case PROP_TITLE_SIZE:
    case PROP_MEMO_LINE_SIZE:
    case PROP_PLAY_BIAS:
    case PROP_STORED_TIME_SIGNATURE:
      r = song ? WordResult{SongFormValue(*e.songBlock, id), 0} : WordResult{0, ERR_NO_SONG};
      return true;
    case PROP_PORTS_USED:
      r = song ? WordResult{PortsUsed(*e.songBlock), 0} : WordResult{0, ERR_NO_SONG};
      return true;
    case PROP_TRANSPOSE:
      r = {static_cast<uint16_t>(e.mix.transpose.load(std::memory_order_relaxed)), 0};
      return true;
    case PROP_LOOP_PASS: {
      const bool playing = e.playState.load(std::memory_order_acquire) != PLAY_STOPPED;
      const uint16_t pass =
          playing ? EndlessPassHeard(e.playedTicks.load(std::memory_order_acquire)) : 0;
      r = song ? WordResult{pass, 0} : WordResult{0, ERR_NO_SONG};
      return true;
    }
    default:
      return false;
  }
}

int16_t SetWordValue(uint16_t id, uint16_t value) {
  EngineState& e = g_engine;
  switch (id) {
    case kPropSongTempo:
      return HasSong() ? SetSongTempo(value) : ERR_NO_SONG;
    case kPropSmpuViaDeviceName:
      e.smpuViaDeviceName = value != 0 ? 1 : 0;
      return 0;
    case kPropMmePlayTimePeriod:
      if (value < e.timerMinPeriod || value < kMmePeriodMin || value > kMmePeriodMax) {
        return ERR_OUT_OF_RANGE;
      }
      e.mmePlayTimePeriod = value;
      e.mmeTimerInterval = HalfNotBelow(value, e.timerMinPeriod);
      return 0;
    case kPropSmpuParseTimePeriod:
      if (value < e.timerMinPeriod || value < kSmpuPeriodMin || value > kSmpuPeriodMax) {
        return ERR_OUT_OF_RANGE;
      }
      e.smpuParseTimePeriod = value;
      e.smpuTimerInterval = HalfNotBelow(value, e.timerMinPeriod);
      return 0;
    case kPropLoopPasses:
      e.loopLimit.passes = value;
      return 0;
    case kPropLoopFadeSeconds:
      if (value > kMaxLoopFadeSeconds) {
        return ERR_OUT_OF_RANGE;
      }
      e.loopLimit.fadeSeconds = value;
      return 0;
    case kPropControlFiles:
      if (value > 1) {
        return ERR_OUT_OF_RANGE;
      }
      e.controlFiles = value != 0;
      return 0;
    case PROP_TRANSPOSE:
      return SetTranspose(static_cast<int16_t>(value));
    default:
      return ERR_BAD_PROPERTY;
  }
}

bool GetLongValue(uint16_t id, LongResult& r) {
  const EngineState& e = g_engine;
  const bool song = HasSong();
  const bool playing = e.playState.load(std::memory_order_acquire) != PLAY_STOPPED;
  switch (id) {
    case kPropElapsedMs:
      r = song ? LongResult{playing ? e.elapsedMs.load(std::memory_order_acquire) : 0, 0}
               : LongResult{0, ERR_NO_SONG};
      return true;
    case kPropElapsedBeats:
      r = song ? LongResult{ElapsedBeats(), 0} : LongResult{0, ERR_NO_SONG};
      return true;
    case kPropSongLengthMs: {
      const uint64_t us = e.songLengthNowUs.load(std::memory_order_acquire);
      // Milliseconds keep their 32 bits; a longer song reads as the longest they hold.
      const uint64_t ms = std::min<uint64_t>((us + 500) / 1000, UINT32_MAX);
      r = song ? LongResult{static_cast<uint32_t>(ms), 0} : LongResult{0, ERR_NO_SONG};
      return true;
    }
    case kPropOptionMask:
      r = {e.optionMask, 0};
      return true;
    case kPropMmePeriodRange:
      r = {static_cast<uint32_t>(kMmePeriodMax) << 16 | NotBelow(e.timerMinPeriod, kMmePeriodMin),
           0};
      return true;
    case kPropSmpuPeriodRange:
      r = {static_cast<uint32_t>(kSmpuPeriodMax) << 16 | NotBelow(e.timerMinPeriod, kSmpuPeriodMin),
           0};
      return true;
    default:
      if (GetMixLong(id, r.value) || GetPositionLong(id, r.value)) {
        r.code = 0;
        return true;
      }
      return false;
  }
}

// The title and memo are handed out as pointers into the loaded header.
bool GetTextPointer(uint16_t id, const char*& text, int16_t& code) {
  if (id == PROP_ENGINE_VERSION) {
    text = kEngineVersion;
    code = 0;
    return true;
  }
  if (id != kPropTitle && id != kPropMemo) {
    return false;
  }
  if (!HasSong()) {
    text = kNoText;
    code = ERR_NO_SONG;
    return true;
  }
  const HeaderText fields = SongHeaderText(*g_engine.songBlock);
  text = reinterpret_cast<const char*>(id == kPropTitle ? fields.title : fields.memo);
  code = 0;
  return true;
}

int16_t GetWord(uint16_t id, uint16_t* value) {
  if (!platform::IsWritablePointer(value, sizeof *value)) {
    return ERR_BAD_POINTER;
  }
  WordResult r{};
  if (!GetWordValue(id, r)) {
    return ERR_BAD_PROPERTY;
  }
  // Checked above, and written in one step that fails instead of faulting: the page may have
  // been made read-only since it was seen writable.
  if (!platform::CopyToCaller(value, &r.value, sizeof r.value)) {
    return ERR_BAD_POINTER;
  }
  return r.code;
}

int16_t GetLong(uint16_t id, void* value) {
  if (!platform::IsWritablePointer(value, sizeof(uint32_t))) {
    return ERR_BAD_POINTER;
  }
  if ((id == kPropTitle || id == kPropMemo || id == PROP_ENGINE_VERSION) &&
      !platform::IsWritablePointer(value, sizeof(const char*))) {
    return ERR_BAD_POINTER;
  }
  if (id == PROP_CHANNEL_SNAPSHOT) {
    if (!platform::IsWritablePointer(value, sizeof(TaktorChannelSnapshot))) {
      return ERR_BAD_POINTER;
    }
    TaktorChannelSnapshot snapshot{};
    ReadChannelView(snapshot);
    return platform::CopyToCaller(value, &snapshot, sizeof snapshot) ? 0 : ERR_BAD_POINTER;
  }
  const char* text = nullptr;
  int16_t code = 0;
  if (GetTextPointer(id, text, code)) {
    if (!platform::CopyToCaller(value, &text, sizeof text)) {
      return ERR_BAD_POINTER;
    }
    return code;
  }
  LongResult r{};
  if (!GetLongValue(id, r)) {
    return ERR_BAD_PROPERTY;
  }
  if (!platform::CopyToCaller(value, &r.value, sizeof r.value)) {
    return ERR_BAD_POINTER;
  }
  return r.code;
}

int16_t SetLong(uint16_t id, uint32_t value) {
  EngineState& e = g_engine;
  switch (id) {
    case kPropResetMaskA:
      e.portResetMask[0] = value;
      return 0;
    case kPropResetMaskB:
      e.portResetMask[1] = value;
      return 0;
    case kPropOptionMask:
      // Other bits are kept and ignored; the mask takes effect at the next fresh start.
      e.optionMask = value;
      return 0;
    default: {
      const int16_t position = SetPositionLong(id, value);
      return position != ERR_BAD_PROPERTY ? position : SetMixLong(id, value);
    }
  }
}

}  // namespace
}  // namespace taktor::engine

using taktor::engine::IsClient;
using taktor::engine::LockedExport;

// Reads word property `id` into *value. Results: 0; 30001; 30007 the pointer is not writable;
// 30003 unknown id (nothing written); 30030 no song (the placeholder is written).
extern "C" TAKTOR_API int16_t TaktorGetWord(uint16_t client, uint16_t id, uint16_t* value) {
  return LockedExport(ERR_BAD_PROPERTY, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    return taktor::engine::GetWord(id, value);
  });
}

// Sets word property `id`. Results: 0; 30001; 30003 unknown or read-only id; 30004 out of
// range; 30030 the tempo without a song.
extern "C" TAKTOR_API int16_t TaktorSetWord(uint16_t client, uint16_t id, uint16_t value) {
  return LockedExport(ERR_BAD_PROPERTY, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    taktor::engine::MakeSongAddressable();
    return taktor::engine::SetWordValue(id, value);
  });
}

// Reads long property `id`: a uint32_t, for the title and memo a `const char*`, for the channel
// snapshot a TaktorChannelSnapshot. Results: 0;
// 30001; 30007 the pointer is not writable for the value; 30003 unknown id (nothing written);
// 30030 no song (the placeholder is written).
extern "C" TAKTOR_API int16_t TaktorGetLong(uint16_t client, uint16_t id, void* value) {
  return LockedExport(ERR_BAD_PROPERTY, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    return taktor::engine::GetLong(id, value);
  });
}

// Sets long property `id`. Results: 0; 30001; 30003 unknown or read-only id.
extern "C" TAKTOR_API int16_t TaktorSetLong(uint16_t client, uint16_t id, uint32_t value) {
  return LockedExport(ERR_BAD_PROPERTY, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    return taktor::engine::SetLong(id, value);
  });
}
