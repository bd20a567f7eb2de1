// The manual clock and timer: deadlines, order, kills from inside callbacks, sleeping, periods.
#include "platform/testing/manual_time.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace taktor::platform::testing {
namespace {

// Records (event id, clock time) of every call; optionally kills or adds events from inside.
struct Calls {
  // Not owned: the clock must outlive every event that carries this object, since each call reads
  // the time through it.
  ManualTime* time = nullptr;
  std::vector<std::pair<uint16_t, uint32_t>> seen;
  int killAfter = 0;  // kill the calling event at this call (0 = never)
  // A non-zero interval makes a call create one further event. Its id lands in spawned, and a
  // non-zero id there keeps later calls from creating more.
  uint16_t spawnInterval = 0;
  uint16_t spawned = 0;

  static void Callback(uint16_t id, void* user) {
    auto* self = static_cast<Calls*>(user);
    self->seen.emplace_back(id, self->time->NowMs());
    // The call is recorded before this test, so killAfter = 2 matches during the second call, when
    // seen holds two entries.
    if (self->killAfter != 0 && static_cast<int>(self->seen.size()) == self->killAfter) {
      self->time->KillEvent(id);
    }
    if (self->spawnInterval != 0 && self->spawned == 0) {
      self->spawned = self->time->SetEvent(self->spawnInterval, &Calls::Callback, self);
    }
  }
  // Separates the calls of one event from those of others that share this object, in the order
  // they came.
  std::vector<uint32_t> TimesOf(uint16_t id) const {
    std::vector<uint32_t> times;
    for (const auto& [who, when] : seen) {
      if (who == id) {
        times.push_back(when);
      }
    }
    return times;
  }
};

TEST(ManualTimeTest, EventsFireAtStartPlusMultiplesOfTheirInterval) {
  ManualTime time(1000);
  Calls calls{&time};
  const uint16_t five = time.SetEvent(5, &Calls::Callback, &calls);
  time.Advance(3);
  const uint16_t three = time.SetEvent(3, &Calls::Callback, &calls);  // starts at 1003
  // The clock goes from 1003 to 1012. The first event is due at 1005 and 1010, its next deadline
  // 1015 lies beyond; the second is due at 1006, 1009 and 1012, so a deadline on the last
  // millisecond still fires.
  time.Advance(9);
  ASSERT_NE(five, 0);
  ASSERT_NE(three, 0);
  EXPECT_NE(five, three);
  EXPECT_EQ(calls.TimesOf(five), (std::vector<uint32_t>{1005, 1010}));
  EXPECT_EQ(calls.TimesOf(three), (std::vector<uint32_t>{1006, 1009, 1012}));
  EXPECT_EQ(time.NowMs(), 1012u);
  EXPECT_EQ(time.LastInterval(), 3);
}

TEST(ManualTimeTest, EventsDueTogetherFireInOrderOfCreation) {
  ManualTime time(1);
  Calls calls{&time};
  const uint16_t first = time.SetEvent(4, &Calls::Callback, &calls);
  const uint16_t second = time.SetEvent(2, &Calls::Callback, &calls);
  // From 1 to 5: the second event is due at 3 and 5, the first at 5 only. At 5 the older one goes
  // first although its interval is longer.
  time.Advance(4);
  EXPECT_EQ(calls.seen,
            (std::vector<std::pair<uint16_t, uint32_t>>{{second, 3}, {first, 5}, {second, 5}}));
}

TEST(ManualTimeTest, KillFromInsideTheCallbackStopsTheEvent) {
  ManualTime time;
  Calls calls{&time};
  calls.killAfter = 2;
  const uint16_t id = time.SetEvent(1, &Calls::Callback, &calls);
  Calls other{&time};
  const uint16_t survivor = time.SetEvent(1, &Calls::Callback, &other);
  // Both events are due in each of the ten milliseconds. The first ends itself in its second call,
  // which must not disturb the other one's ten calls.
  time.Advance(10);
  EXPECT_EQ(calls.TimesOf(id).size(), 2u);
  EXPECT_EQ(other.TimesOf(survivor).size(), 10u);
  EXPECT_EQ(time.ActiveEvents(), 1u);
  time.KillEvent(survivor);
  time.Advance(5);
  EXPECT_EQ(other.TimesOf(survivor).size(), 10u);
  EXPECT_EQ(time.ActiveEvents(), 0u);
}

// One callback stops another event that is due in the same millisecond: the stopped event does
// not fire any more, not even in that millisecond.
TEST(ManualTimeTest, EventKilledByAnEarlierCallbackOfTheSameMillisecondDoesNotFire) {
  ManualTime time(0);
  struct Killer {
    ManualTime* time;
    uint16_t victim = 0;
    static void Callback(uint16_t, void* user) {
      auto* self = static_cast<Killer*>(user);
      self->time->KillEvent(self->victim);
    }
  } killer{&time};
  Calls victimCalls{&time};
  time.SetEvent(3, &Killer::Callback, &killer);
  // The victim is created after the killer, so at millisecond 3 the killer runs first. Its id is
  // filled in here, before the clock moves.
  killer.victim = time.SetEvent(3, &Calls::Callback, &victimCalls);
  // The killer runs at 3, 6 and 9. The last two calls kill an id that is already gone, which must
  // leave the killer itself active.
  time.Advance(9);
  EXPECT_TRUE(victimCalls.seen.empty());
  EXPECT_EQ(time.ActiveEvents(), 1u);
}

TEST(ManualTimeTest, EventCreatedInACallbackWaitsForItsOwnDeadline) {
  ManualTime time(100);
  Calls calls{&time};
  calls.spawnInterval = 3;
  const uint16_t parent = time.SetEvent(2, &Calls::Callback, &calls);
  // The parent's first call at 102 creates the new event, which counts from there: 105 and 108,
  // with nothing at 102 itself. At 108 both fire.
  time.Advance(8);
  ASSERT_NE(calls.spawned, 0);
  EXPECT_EQ(calls.TimesOf(parent), (std::vector<uint32_t>{102, 104, 106, 108}));
  EXPECT_EQ(calls.TimesOf(calls.spawned), (std::vector<uint32_t>{105, 108}));
}

TEST(ManualTimeTest, SleepMovesTheClockWithoutFiring) {
  ManualTime time(1000);
  Calls calls{&time};
  const uint16_t id = time.SetEvent(5, &Calls::Callback, &calls);
  // Passes the deadlines 1005 and 1010 without a call.
  time.SleepMs(12);
  EXPECT_TRUE(calls.seen.empty());
  EXPECT_EQ(time.NowMs(), 1012u);
  EXPECT_EQ(time.SleptMs(), 12u);
  // The deadlines slept through are not made up in a burst: one late call, then the next
  // deadline on the original grid.
  time.Advance(3);
  EXPECT_EQ(calls.TimesOf(id), (std::vector<uint32_t>{1013, 1015}));
  // A jump far beyond the next deadline, 1020, brings no calls by itself either.
  time.SetNow(2000);
  EXPECT_EQ(time.NowMs(), 2000u);
  EXPECT_EQ(calls.seen.size(), 2u);
}

TEST(ManualTimeTest, SetEventFailures) {
  ManualTime time(1000, 4);
  Calls calls{&time};
  EXPECT_EQ(time.MinPeriodMs(), 4);
  EXPECT_EQ(time.SetEvent(3, &Calls::Callback, &calls), 0) << "below the minimum period";
  EXPECT_EQ(time.SetEvent(4, nullptr, &calls), 0);
  // The next request is valid in itself (8 is above the minimum of 4), so its zero comes from this
  // switch alone. LastInterval still notes the refused request.
  time.FailNextSetEvent();
  EXPECT_EQ(time.SetEvent(8, &Calls::Callback, &calls), 0);
  EXPECT_EQ(time.LastInterval(), 8);
  EXPECT_NE(time.SetEvent(8, &Calls::Callback, &calls), 0) << "only the next one fails";
  EXPECT_EQ(time.ActiveEvents(), 1u);
}

TEST(ManualTimeTest, PeriodsAreCountedPerBegin) {
  ManualTime time(1000, 2);
  EXPECT_FALSE(time.BeginPeriod(1));
  EXPECT_TRUE(time.BeginPeriod(2));
  EXPECT_TRUE(time.BeginPeriod(5));
  EXPECT_TRUE(time.BeginPeriod(2));
  // The list holds 2, 5, 2. Ending 2 takes out the earliest match only, which leaves 5, 2.
  time.EndPeriod(2);
  EXPECT_EQ(time.ActivePeriods(), (std::vector<uint16_t>{5, 2}));
  time.EndPeriod(7);  // never begun
  time.EndPeriod(5);
  time.EndPeriod(2);
  EXPECT_TRUE(time.ActivePeriods().empty());
}

TEST(ManualTimeTest, InstallReplacesTheCurrentServicesUntilDestroyed) {
  {
    // The inner scope destroys the clock before the last two checks, which expect the system
    // services back.
    ManualTime time(4242);
    time.Install();
    // Each base class is compared through its own cast, because the two base parts of one object
    // may lie at different addresses.
    EXPECT_EQ(&CurrentClock(), static_cast<Clock*>(&time));
    EXPECT_EQ(&CurrentTimer(), static_cast<TimerService*>(&time));
    EXPECT_EQ(CurrentClock().NowMs(), 4242u);
  }
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  EXPECT_EQ(&CurrentTimer(), &SystemTimer());
}

}  // namespace
}  // namespace taktor::platform::testing
