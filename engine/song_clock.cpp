/*
 * Keeps song time as exact multiples of a tick length, so rounding does not build up while the
 * tempo holds. Each tempo change or glide step goes through SetDivisor, which opens a new stretch
 * at the time reached; Advance and TicksUntil count from that stretch's start. Start must run
 * before the other methods.
 */
#include "engine/song_clock.h"

#include <algorithm>

namespace taktor::engine {
namespace {

constexpr uint64_t kMinuteIn64ths = 3840000000u;  // 60,000,000 µs * 64

uint64_t AtLeastOne(uint16_t v) {
  return v != 0 ? v : 1;
}

}  // namespace

int GlideTempoRatio(int ratio, int& target, int step, uint32_t ticks) {
  for (uint32_t t = 0; t < ticks && target != 0; ++t) {
    const int gap = target - ratio;
    // The last step is cut short to land on the target: 64 towards 70 by 4 gives 68, then 70.
    // Target 0 means no glide is running.
    if (gap <= step && gap >= -step) {
      ratio = target;
      target = 0;
    } else {
      ratio += gap > 0 ? step : -step;
    }
  }
  return ratio;
}

uint64_t TickDivisor(int ratio, uint16_t tempo, uint16_t timebase) {
  const uint64_t product = static_cast<uint64_t>(std::max(ratio, 0)) * AtLeastOne(tempo);
  // The floor of 512 is 64 * 8, tempo 8 at 100 %. Ratio 64, tempo 120 and timebase 48 give
  // 368,640, about 10,416 µs per tick.
  return std::max<uint64_t>(product, 512) * AtLeastOne(timebase);
}

uint64_t InitialTickDivisor(uint16_t tempo, uint16_t timebase) {
  return 64 * AtLeastOne(tempo) * AtLeastOne(timebase);
}

void SongClock::Start(uint16_t tempo, uint16_t timebase) {
  time_ = 0;
  lengthStart_ = 0;
  ticksAtLength_ = 0;
  tempo_ = tempo;
  timebase_ = timebase;
  ratio_ = 64;
  target_ = 0;
  step_ = 0;
  SetDivisor(InitialTickDivisor(tempo, timebase));
}

void SongClock::SetSongTempo(uint16_t tempo) {
  tempo_ = tempo;
  SetDivisor(TickDivisor(ratio_, tempo_, timebase_));
}

void SongClock::Record(uint8_t ratio, uint8_t perTick) {
  if (perTick == 0) {
    ratio_ = ratio;
    target_ = 0;
    SetDivisor(TickDivisor(ratio_, tempo_, timebase_));
  } else {
    target_ = ratio;
    step_ = perTick;
  }
}

void SongClock::Advance(uint64_t n) {
  ticksAtLength_ += n;
  // The exact ticksAtLength_ * 3,840,000,000 * 2^32 / divisor_ rounded down, as whole lengths
  // and the rest's share (in 64 bits while it fits: no 128-bit division on every tick).
  const FineTime rest = FineTime{ticksAtLength_} * rest_;
  const FineTime share =
      (rest >> 64) == 0 ? FineTime{static_cast<uint64_t>(rest) / divisor_} : rest / divisor_;
  time_ = lengthStart_ + FineTime{ticksAtLength_} * whole_ + share;
}

uint64_t SongClock::TicksUntil(FineTime until) const {
  if (until <= time_) {
    return 0;
  }
  // The largest k with lengthStart_ + k * 3,840,000,000 * 2^32 / divisor_ <= until (exact, then
  // rounded down, as Advance takes it).
  const FineTime unit = FineTime{kMinuteIn64ths} << kFineShift;
  // Adding 1 before and subtracting 1 after the product undoes Advance's rounding down: a tick
  // whose exact time lies a fraction past `until` still counts.
  const FineTime k = ((until - lengthStart_ + 1) * divisor_ - 1) / unit;
  return static_cast<uint64_t>(k) - ticksAtLength_;
}

void SongClock::Tick() {
  // Time passes first, so this tick keeps the old length and the glide affects the next one.
  Advance(1);
  if (target_ != 0) {
    ratio_ = GlideTempoRatio(ratio_, target_, step_, 1);
    SetDivisor(TickDivisor(ratio_, tempo_, timebase_));
  }
}

uint32_t SongClock::UsPerTick() const {
  return static_cast<uint32_t>(std::clamp<uint64_t>(kMinuteIn64ths / divisor_, 1, UINT32_MAX));
}

uint64_t SongClock::UsPerQuarter(uint32_t division) const {
  const FineTime numerator = FineTime{kMinuteIn64ths} * division;
  return static_cast<uint64_t>((numerator + divisor_ / 2) / divisor_);
}

void SongClock::SetDivisor(uint64_t divisor) {
  // time_ must already include the ticks passed, since the count restarts here.
  lengthStart_ = time_;
  ticksAtLength_ = 0;
  divisor_ = divisor;
  const FineTime minute = FineTime{kMinuteIn64ths} << kFineShift;
  whole_ = static_cast<uint64_t>(minute / divisor);
  rest_ = static_cast<uint64_t>(minute - FineTime{whole_} * divisor);
  length_ = whole_;
}

}  // namespace taktor::engine
