// The song's clock: the exact time of every tick. A tick lasts 3,840,000,000 / (max(512,
// ratio * tempo) * timebase) microseconds (the song's start: 60,000,000 / (tempo * timebase)),
// which is seldom a whole number. The clock keeps times in units of 2^-32 µs: while the length
// holds, the time of tick n is the exact one rounded down to a unit (nothing adds up), and each
// change of length loses less than a unit. Nothing is rounded to whole microseconds on the way:
// after a day of tempo changes on every tick the error is still below 1 µs.
//
// Every path times the song with it (real-time playback, offline rendering, the song's length),
// so they all agree on when each tick falls. The order within one tick: the tick's length
// passes (Tick), a running gradual tempo change moves one step, and then the records of that
// tick are applied (Record), which set the length of the ticks that follow.
//
// No allocation, no locks: the timer thread uses it.
#pragma once

#include <cstdint>

namespace taktor::engine {

__extension__ typedef unsigned __int128 FineTime;  // µs * 2^32
constexpr int kFineShift = 32;

inline uint64_t FloorUs(FineTime t) {
  return static_cast<uint64_t>(t >> kFineShift);
}
inline uint64_t NearestUs(FineTime t) {
  return static_cast<uint64_t>((t + (FineTime{1} << (kFineShift - 1))) >> kFineShift);
}
inline FineTime FineFromUs(uint64_t us) {
  return FineTime{us} << kFineShift;
}

// The ticks a quarter note lasts times the tempo, in 64ths of a beat a minute: the divisor of
// 3,840,000,000 µs that gives one tick. Zero tempo and timebase count as 1.
uint64_t TickDivisor(int ratio, uint16_t tempo, uint16_t timebase);
// The same at the song's start, where a tempo below 8 is taken as it is.
uint64_t InitialTickDivisor(uint16_t tempo, uint16_t timebase);

// One gradual tempo step over `ticks` ticks: `ratio` moves by `step` a tick towards `target`;
// on reaching it `target` becomes 0 (no change under way). Returns the new ratio.
int GlideTempoRatio(int ratio, int& target, int step, uint32_t ticks);

class SongClock {
 public:
  // The song starts at `tempo` with ratio 64 and no change running; the time is 0 at tick 0.
  void Start(uint16_t tempo, uint16_t timebase);
  // A new song tempo (the client's): the ratio in force holds, the length follows.
  void SetSongTempo(uint16_t tempo);
  // A tempo record: an immediate change (perTick 0) or the start of a gradual one.
  void Record(uint8_t ratio, uint8_t perTick);
  // One tick passes at the length in force; then a running gradual change moves one step.
  void Tick();
  // `n` ticks pass; only without a running gradual change (else one Tick each).
  void Advance(uint64_t n);
  // The whole ticks that fit from now up to `until`, at the length in force.
  uint64_t TicksUntil(FineTime until) const;

  FineTime Time() const { return time_; }
  uint64_t FineLength() const { return length_; }
  // The exact tick length as a fraction: 3,840,000,000 / Divisor() µs.
  uint64_t Divisor() const { return divisor_; }
  // The tick length in whole microseconds (at least 1), as the player reads it.
  uint32_t UsPerTick() const;
  // The exact quarter note of `division` ticks, rounded to the nearest microsecond.
  uint64_t UsPerQuarter(uint32_t division) const;
  bool Gliding() const { return target_ != 0; }
  int Ratio() const { return ratio_; }
  int Target() const { return target_; }
  int Step() const { return step_; }

 private:
  void SetDivisor(uint64_t divisor);

  FineTime time_ = 0;
  FineTime lengthStart_ = 0;    // the time at which the length in force began
  uint64_t ticksAtLength_ = 0;  // the ticks since then
  uint64_t length_ = 1;
  // The exact length as whole units and a rest in units of 1 / divisor_ (what Advance adds up).
  uint64_t whole_ = 3840000000ull << kFineShift;
  uint64_t rest_ = 0;
  uint64_t divisor_ = 1;
  uint16_t tempo_ = 1;
  uint16_t timebase_ = 1;
  int ratio_ = 64;
  int target_ = 0;
  int step_ = 0;
};

}  // namespace taktor::engine
