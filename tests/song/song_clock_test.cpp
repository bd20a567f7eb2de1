// The song's clock against the exact time of a tick: 3,840,000,000 * 2^32 / divisor units a tick
// while the length holds, rounded down once, however the ticks are passed (one at a time or in
// runs) and however long the song runs at that length.
#include "engine/song_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace taktor::engine {
namespace {

// The exact time of `ticks` ticks of 3,840,000,000 / divisor us, in the clock's units.
FineTime Exact(FineTime start, uint64_t ticks, uint64_t divisor) {
  return start + ((FineTime{ticks} * 3840000000u) << kFineShift) / divisor;
}

struct ClockCase {
  const char* what;
  uint16_t tempo, timebase;
  uint8_t ratio;               // a tempo record made at the start (0: none)
  std::vector<uint64_t> runs;  // ticks passed: 1 by Tick, more by Advance
};

TEST(SongClockTest, EveryTickLandsOnItsExactTime) {
  const ClockCase cases[] = {
      {"usual song, tick by tick", 120, 48, 0, {1, 1, 1, 1, 1, 1, 1}},
      {"usual song, in runs", 120, 48, 0, {5, 1, 700, 3, 100000}},
      {"tempo record", 133, 96, 77, {1, 9, 1, 12345}},
      {"one unit of divisor", 1, 1, 0, {1, 2, 1000}},
      {"largest divisor", 65535, 65535, 255, {1, 1000, 1}},
      // The rest's share no longer fits 64 bits: hours at the largest divisor.
      {"very long run", 65535, 65535, 255, {uint64_t{1} << 33, 1, uint64_t{1} << 40}},
      {"very long run, small divisor", 8, 1, 0, {uint64_t{1} << 35, 1}},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.what);
    SongClock clock;
    clock.Start(c.tempo, c.timebase);
    if (c.ratio != 0) {
      clock.Record(c.ratio, 0);
    }
    const uint64_t divisor = clock.Divisor();
    EXPECT_EQ(clock.FineLength(), static_cast<uint64_t>(Exact(0, 1, divisor)));
    uint64_t ticks = 0;
    for (uint64_t run : c.runs) {
      if (run == 1) {
        clock.Tick();
      } else {
        clock.Advance(run);
      }
      ticks += run;
      ASSERT_EQ(clock.Time(), Exact(0, ticks, divisor)) << "after " << ticks << " ticks";
    }
  }
}

// A change of length starts from the time reached; the new length counts from there.
TEST(SongClockTest, ALengthChangeCountsFromTheTimeReached) {
  SongClock clock;
  clock.Start(120, 48);
  clock.Advance(1000);
  const FineTime reached = clock.Time();
  clock.Record(100, 0);
  const uint64_t divisor = clock.Divisor();
  for (uint64_t run : {uint64_t{1}, uint64_t{77}, uint64_t{1} << 34}) {
    clock.Advance(run);
  }
  EXPECT_EQ(clock.Time(), Exact(reached, 1 + 77 + (uint64_t{1} << 34), divisor));
}

}  // namespace
}  // namespace taktor::engine
