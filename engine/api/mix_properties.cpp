// The mute, solo and transpose properties. Each mute or solo change is published by a new
// generation, after which the timer service (real-time playback) or the interpreter ends the
// notes that no longer sound.
#include <atomic>

#include "engine/api/properties.h"
#include "engine/engine_state.h"
#include "platform/timer.h"

namespace taktor::engine {
namespace {

std::atomic<uint32_t>* ChannelMask(uint16_t id) {
  MixControl& mix = g_engine.mix;
  switch (id) {
    case PROP_MUTE_A:
      return &mix.channelMute[0];
    case PROP_MUTE_B:
      return &mix.channelMute[1];
    case PROP_SOLO_A:
      return &mix.channelSolo[0];
    case PROP_SOLO_B:
      return &mix.channelSolo[1];
    default:
      return nullptr;
  }
}

bool IsTrackMask(uint16_t id) {
  return id == PROP_TRACK_MUTE || id == PROP_TRACK_MUTE_HIGH;
}

constexpr int16_t kMaxTranspose = 24;

// Tracks 33-36 in the high word's low bits.
constexpr uint64_t kHighTracks = (uint64_t{1} << (kMaxTrackCount - 32)) - 1;

}  // namespace

int16_t SetTranspose(int16_t semitones) {
  if (semitones < -kMaxTranspose || semitones > kMaxTranspose) {
    return ERR_OUT_OF_RANGE;
  }
  g_engine.mix.transpose.store(semitones, std::memory_order_relaxed);
  return 0;
}

bool GetMixLong(uint16_t id, uint32_t& value) {
  if (IsTrackMask(id)) {
    const uint64_t tracks = g_engine.mix.trackMute.load(std::memory_order_relaxed);
    value = static_cast<uint32_t>(id == PROP_TRACK_MUTE ? tracks : tracks >> 32);
    return true;
  }
  if (std::atomic<uint32_t>* mask = ChannelMask(id)) {
    value = mask->load(std::memory_order_relaxed);
    return true;
  }
  return false;
}

int16_t SetMixLong(uint16_t id, uint32_t value) {
  MixControl& mix = g_engine.mix;
  if (IsTrackMask(id)) {
    const uint64_t old = mix.trackMute.load(std::memory_order_relaxed);
    const uint64_t tracks = id == PROP_TRACK_MUTE
                                ? (old & ~uint64_t{0xFFFFFFFF}) | value
                                : (old & 0xFFFFFFFF) | ((value & kHighTracks) << 32);
    mix.trackMute.store(tracks, std::memory_order_relaxed);
  } else if (std::atomic<uint32_t>* mask = ChannelMask(id)) {
    mask->store(value & 0xFFFF, std::memory_order_relaxed);
  } else {
    return ERR_BAD_PROPERTY;
  }
  mix.generation.fetch_add(1, std::memory_order_release);
  // A sleeping timer takes the change at once instead of at the next record due.
  const uint16_t timer = g_engine.timerId.load();
  if (timer != 0 && g_engine.playState.load() == PLAY_RUNNING && g_engine.smpuActive == 0) {
    platform::CurrentTimer().WakeNow(timer);
  }
  return 0;
}

}  // namespace taktor::engine
