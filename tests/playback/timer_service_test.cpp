// The timer service on the manual clock: whole ticks from elapsed milliseconds, tempo records,
// tempo changes while playing, and the end of a song.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/midi_out.h"
#include "platform/notify.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/log_capture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// The exact time of `ticks` ticks at `tempo` and `timebase`, rounded down to the microsecond:
// ticks * 60,000,000 / (tempo * timebase) µs.
uint64_t TicksUs(uint64_t ticks, uint64_t tempo, uint64_t timebase) {
  return ticks * 60000000u / (tempo * timebase);
}
// The whole ticks that `us` microseconds hold.
uint64_t UsTicks(uint64_t us, uint64_t tempo, uint64_t timebase) {
  return us * tempo * timebase / 60000000u;
}

class TimerServiceTest : public PlaybackTest {
 protected:
  // A song on port A, channel 0, tempo 120, timebase 48 (10,416 us per tick).
  void LoadSong(const std::vector<Event>& events, bool muted = false) {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    TrackBuilder& track = song.Track(0).Channel(0).Events(events);
    if (muted) {
      track.Muted();
    }
    ASSERT_EQ(Load(song), 0);
  }
  static std::vector<Event> Notes(int count, uint8_t step) {
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
      events.push_back(Note(static_cast<uint8_t>(60 + i), step, step / 2, 100));
    }
    return events;
  }
  // Advances one timer period.
  void Tick() { time_.Advance(Interval()); }
  std::vector<uint32_t> NoteOnTimes() {
    std::vector<uint32_t> times;
    for (const NoteEvent& n : NoteEvents(MessagesFor(0))) {
      if (n.on) {
        times.push_back(n.timeMs);
      }
    }
    return times;
  }
};

TEST_F(TimerServiceTest, ConvertsOnlyWholeTicksAndKeepsTheRemainder) {
  LoadSong(Notes(4, 48));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_EQ(Interval(), 2);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_EQ(g_engine.usPerTick.load(), 10416u);
  const uint32_t preRollEnd = time_.NowMs();
  const size_t sent = midi_.Messages().size();
  for (uint32_t ms = 2; ms <= 10; ms += 2) {
    SCOPED_TRACE(ms);
    Tick();
    EXPECT_EQ(g_engine.playedTicks.load(), 0u);
    EXPECT_EQ(g_engine.elapsedMs.load(), 0u);
    EXPECT_EQ(g_engine.lastTime, preRollEnd) << "the time keeps adding up";
    EXPECT_EQ(midi_.Messages().size(), sent);
  }
  Tick();  // 12 ms: 12,000 us make one tick of 10,416 us
  EXPECT_EQ(g_engine.playedTicks.load(), 1u);
  EXPECT_EQ(g_engine.usRemainder, 12000u - 10416u);
  EXPECT_EQ(g_engine.elapsedMs.load(), 12u);
  EXPECT_EQ(g_engine.lastTime, preRollEnd + 12);
}

// Between records the timer is asked for its next call when the next one is due, not at the
// end of its period: the first note's release, due 3 ticks after it (3 x 10,416 us), goes out
// at the call made then, and not a millisecond before.
TEST_F(TimerServiceTest, AsksForTheNextCallWhenTheNextRecordIsDue) {
  LoadSong(Notes(3, 6));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() == 1; }, 1000));
  const uint64_t firstUs = uint64_t{NoteOnTimes()[0]} * 1000;
  const size_t sent = NoteEvents(MessagesFor(0)).size();
  const uint64_t asked = time_.LastWakeAtUs();
  ASSERT_GT(asked, firstUs);
  EXPECT_NEAR(static_cast<double>(asked - firstUs), 3 * 10416.0, 2000.0);
  // The manual timer keeps to its period; the calls it would get early are made by hand.
  time_.SetNow(static_cast<uint32_t>(asked / 1000) - 1);
  TAKTORTIMERSERV(g_engine.timerId.load(), nullptr);
  EXPECT_EQ(NoteEvents(MessagesFor(0)).size(), sent) << "a millisecond before it is due";
  time_.SetNow(static_cast<uint32_t>((asked + 999) / 1000));
  TAKTORTIMERSERV(g_engine.timerId.load(), nullptr);
  EXPECT_EQ(NoteEvents(MessagesFor(0)).size(), sent + 1) << "at the time asked for";
}

// Each block carries the time it fell due at: the tick its record waited for, to the
// microsecond, also when the call that delivers it comes long after (a timer that woke late).
TEST_F(TimerServiceTest, BlocksCarryTheTimeTheyFellDue) {
  LoadSong(Notes(3, 24));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  const uint64_t startUs = g_engine.lastTimeUs;  // where the ticks are counted from
  ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() == 2; }, 1000));
  time_.SetNow(time_.NowMs() + 700);  // past the third note and the second's release
  TAKTORTIMERSERV(g_engine.timerId.load(), nullptr);
  std::vector<platform::testing::RecordedMessage> noteOns;
  for (const auto& m : MessagesFor(0)) {
    const std::vector<NoteEvent> notes = NoteEvents({m});
    if (!notes.empty() && notes[0].on) {
      noteOns.push_back(m);
    }
  }
  ASSERT_EQ(noteOns.size(), 3u);
  // The first note's tick, reached by a call of the period that came up to a period later.
  const uint64_t firstUs = noteOns[0].dueUs;
  // On a tick of the exact clock (10,416 2/3 us), to the nearest microsecond.
  const uint64_t firstTick = UsTicks(firstUs - startUs + 1, 120, 48);
  EXPECT_NEAR(static_cast<double>(firstUs - startUs),
              static_cast<double>(firstTick) * 60e6 / (120 * 48), 0.5);
  EXPECT_LE(firstUs, uint64_t{noteOns[0].timeMs} * 1000);
  EXPECT_GT(firstUs + Interval() * 1000, uint64_t{noteOns[0].timeMs} * 1000);
  for (size_t i = 1; i < noteOns.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(noteOns[i].dueUs - startUs),
                static_cast<double>(firstTick + 24 * i) * 60e6 / (120 * 48), 0.5)
        << "note " << i;
  }
  EXPECT_GT(uint64_t{noteOns[2].timeMs} * 1000, noteOns[2].dueUs + 400000) << "handed over late";
}

TEST_F(TimerServiceTest, ElapsedTimeAndTicksStayExactOverLongPlay) {
  LoadSong(Notes(8, 96));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  const uint32_t preRollEnd = time_.NowMs();
  time_.Advance(3000);
  // No rounding piles up: the ticks are the whole exact ticks (10,416 2/3 us) in the elapsed
  // time at the last tick's call, the remainder what is left of it.
  const uint32_t elapsed = g_engine.elapsedMs.load();
  const uint64_t ticks = UsTicks(elapsed * 1000u, 120, 48);
  EXPECT_EQ(g_engine.playedTicks.load(), ticks);
  EXPECT_EQ(g_engine.usRemainder, elapsed * 1000u - TicksUs(ticks, 120, 48));
  EXPECT_LE(preRollEnd + elapsed, time_.NowMs());
  EXPECT_GT(preRollEnd + elapsed + 11, time_.NowMs());
}

// Ticks of about 50 us (timebase 4800 at tempo 240): a call late by more than 65,535 of them
// still counts every tick, the ones beyond what one call takes at the next call.
TEST_F(TimerServiceTest, ALateCallOfManyShortTicksLosesNone) {
  SongBuilder song;
  song.Timebase(4800).Tempo(240);
  song.Track(0).Channel(0).Events(std::vector<Event>(400, Note(60, 255, 100, 100)));
  ASSERT_EQ(Load(song), 0);
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  const uint32_t usPerTick = g_engine.usPerTick.load();
  ASSERT_EQ(usPerTick, 52u);
  time_.SetNow(time_.NowMs() + 4000);  // 76,800 ticks of 52 1/12 us
  TAKTORTIMERSERV(g_engine.timerId.load(), nullptr);
  TAKTORTIMERSERV(g_engine.timerId.load(), nullptr);
  const uint32_t elapsed = g_engine.elapsedMs.load();
  EXPECT_GE(elapsed, 4000u);
  const uint64_t ticks = UsTicks(elapsed * 1000u, 240, 4800);
  EXPECT_EQ(g_engine.playedTicks.load(), ticks);
  EXPECT_EQ(g_engine.usRemainder, elapsed * 1000u - TicksUs(ticks, 240, 4800));
}

TEST_F(TimerServiceTest, TempoRecordWithoutStepsChangesAtOnce) {
  LoadSong({Tempo(128), Note(60, 48, 24, 100), Note(62, 48, 24, 100)});
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.usPerTick.load() != 10416u; }, 1000));
  const uint32_t half = UsPerTick(128, 120, 48);
  EXPECT_EQ(g_engine.usPerTick.load(), half);
  EXPECT_EQ(half, 10416u / 2);
  EXPECT_EQ(g_engine.tempoRatio.load(), 128);
  ASSERT_EQ(notify_.Count(ENGINE_TEMPO_CHANGED), 1u);
  EXPECT_EQ(notify_.Posts().back().lParam, half);
}

TEST_F(TimerServiceTest, GradualTempoMovesOneStepPerTick) {
  LoadSong({Tempo(96, 0, 2), Note(60, 96, 48, 100), Note(62, 96, 48, 100)});
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.tempoTarget.load() == 96; }, 1000));
  const uint32_t startTick = g_engine.playedTicks.load();
  size_t expectedPosts = notify_.Count(ENGINE_TEMPO_CHANGED);
  uint32_t ticksBefore = 0;
  for (int call = 0; call < 1000 && g_engine.tempoRatio.load() != 96; ++call) {
    const uint32_t usBefore = g_engine.usPerTick.load();
    ticksBefore = g_engine.playedTicks.load() - startTick;
    Tick();
    const uint32_t since = g_engine.playedTicks.load() - startTick;
    const int expected = since >= 16 ? 96 : 64 + 2 * static_cast<int>(since);
    ASSERT_EQ(g_engine.tempoRatio.load(), expected) << "after " << since << " ticks";
    ASSERT_EQ(g_engine.usPerTick.load(), UsPerTick(expected, 120, 48));
    if (g_engine.usPerTick.load() != usBefore) {
      ++expectedPosts;  // posted in every call in which it changed
      ASSERT_EQ(notify_.Posts().back().lParam, g_engine.usPerTick.load());
    }
    ASSERT_EQ(notify_.Count(ENGINE_TEMPO_CHANGED), expectedPosts);
  }
  EXPECT_EQ(g_engine.tempoRatio.load(), 96);
  EXPECT_LT(ticksBefore, 16u);
  EXPECT_GE(g_engine.playedTicks.load() - startTick, 16u);
  EXPECT_EQ(g_engine.tempoTarget.load(), 0);
}

TEST_F(TimerServiceTest, TempoSixtyDuringASongAtOneTwentyHalvesTheSpeed) {
  LoadSong(Notes(8, 48));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() >= 2; }, 5000));
  const std::vector<uint32_t> before = NoteOnTimes();
  const uint32_t slowUs = UsPerTick(64, 60, 48);

  ASSERT_EQ(TaktorSetWord(kClient, kPropSongTempo, 60), 0);
  const size_t sent = midi_.Messages().size();
  const uint32_t ticks = g_engine.playedTicks.load();
  ASSERT_TRUE(AdvanceUntil([&] { return g_engine.playedTicks.load() != ticks; }, 100));
  // The first call that plays a tick plays it at the new tempo; the devices hear nothing of it.
  EXPECT_EQ(g_engine.usPerTick.load(), slowUs);
  EXPECT_EQ(notify_.Posts().back().lParam, slowUs);
  EXPECT_EQ(midi_.Messages().size(), sent);

  const size_t known = NoteOnTimes().size();
  ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() >= known + 2; }, 10000));
  const std::vector<uint32_t> after = NoteOnTimes();
  const auto near = [&](uint32_t gap, uint32_t us) {
    const uint32_t ideal = 48 * us / 1000;
    return gap + Interval() >= ideal && gap <= ideal + Interval();
  };
  EXPECT_TRUE(near(before[1] - before[0], 10416)) << before[1] - before[0];
  EXPECT_TRUE(near(after[known + 1] - after[known], slowUs)) << after[known + 1] - after[known];
}

TEST_F(TimerServiceTest, SongEndIsPostedOnceTheRingsRunDry) {
  LoadSong({Note(60, 24, 12, 100), Note(62, 24, 12, 100)});
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
  // Every note struck was released before the end.
  int sounding = 0;
  for (const NoteEvent& n : NoteEvents(MessagesFor(0))) {
    sounding += n.on ? 1 : -1;
  }
  EXPECT_EQ(sounding, 0);
  for (int ch = 0; ch < 16; ++ch) {
    for (int key = 0; key < 128; ++key) {
      ASSERT_EQ(g_engine.noteCount[0][ch][key], 0) << ch << "/" << key;
    }
  }
  // The timer and the device stay until the next stop; later calls deliver nothing.
  EXPECT_EQ(time_.ActiveEvents(), 1u);
  EXPECT_TRUE(midi_.IsOpen(0));
  const size_t sent = midi_.Messages().size();
  time_.Advance(200);
  EXPECT_EQ(midi_.Messages().size(), sent);
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);

  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  EXPECT_EQ(time_.ActiveEvents(), 0u);
  EXPECT_FALSE(midi_.IsOpen(0));
  EXPECT_TRUE(time_.ActivePeriods().empty());
}

TEST_F(TimerServiceTest, AllTracksMutedEndsAtTheFirstTickAndKillsTheTimer) {
  LoadSong(Notes(4, 48), /*muted=*/true);
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.playedTicks.load() != 0; }, 100));
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  // Once for the dry ring, once more for the song with nothing to play.
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 2u);
  EXPECT_EQ(time_.ActiveEvents(), 0u);
  EXPECT_EQ(g_engine.timerId.load(), 0);
  EXPECT_EQ(NoteEvents(MessagesFor(0)).size(), 0u);
}

TEST_F(TimerServiceTest, TimeCountsOnAcrossTheClocksWrap) {
  LoadSong(Notes(16, 48));
  // The millisecond clock wraps during the song, and one timer call lands on its reading 0.
  time_.SetNow(0xFFFFFF00u);
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  const uint32_t preRollEnd = time_.NowMs();
  ASSERT_GT(preRollEnd, 0xFFFFFF00u) << "the pre-roll ends before the wrap";
  time_.Advance(2000);
  ASSERT_LT(time_.NowMs(), preRollEnd) << "the clock has wrapped";

  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 0u);
  const uint32_t played = time_.NowMs() - preRollEnd;
  const uint32_t elapsed = g_engine.elapsedMs.load();
  EXPECT_LE(elapsed, played);
  EXPECT_GT(elapsed + 11, played);
  EXPECT_EQ(g_engine.playedTicks.load(), UsTicks(elapsed * 1000u, 120, 48));
  // The notes keep their spacing of 48 ticks across the wrap.
  const std::vector<uint32_t> on = NoteOnTimes();
  ASSERT_GE(on.size(), 4u);
  for (size_t i = 1; i < on.size(); ++i) {
    SCOPED_TRACE(i);
    const uint32_t gap = on[i] - on[i - 1];
    EXPECT_LE(gap, 48u * 10416u / 1000u + Interval());
    EXPECT_GE(gap + Interval(), 48u * 10416u / 1000u);
  }
}

// Devices that throw from one of their calls while armed, standing for a device layer that lets
// an exception out. Everything else goes to the recording devices.
class ThrowingMidiOut : public platform::MidiOutSystem {
 public:
  enum Call { kNone, kPrepare, kLongMsg, kUnprepare };
  explicit ThrowingMidiOut(platform::MidiOutSystem& inner) : inner_(inner) {}
  void ThrowOnce(Call call) {
    call_ = call;
    armed_ = true;
  }
  bool Armed() const { return armed_; }

  uint16_t NumDevs() override { return inner_.NumDevs(); }
  uint16_t GetDevCaps(int32_t id, platform::MidiOutCaps* caps) override {
    return inner_.GetDevCaps(id, caps);
  }
  uint16_t Open(uint16_t* handle, int32_t id) override { return inner_.Open(handle, id); }
  uint16_t Close(uint16_t handle) override { return inner_.Close(handle); }
  uint16_t PrepareHeader(uint16_t handle, platform::MidiHeader* header) override {
    MaybeThrow(kPrepare);
    return inner_.PrepareHeader(handle, header);
  }
  uint16_t LongMsg(uint16_t handle, platform::MidiHeader* header) override {
    MaybeThrow(kLongMsg);
    return inner_.LongMsg(handle, header);
  }
  uint16_t UnprepareHeader(uint16_t handle, platform::MidiHeader* header) override {
    MaybeThrow(kUnprepare);
    return inner_.UnprepareHeader(handle, header);
  }

 private:
  void MaybeThrow(Call call) {
    if (armed_ && call_ == call) {
      armed_ = false;
      throw std::runtime_error("device gone");
    }
  }
  platform::MidiOutSystem& inner_;
  Call call_ = kNone;
  bool armed_ = false;
};

TEST_F(TimerServiceTest, ADeviceThatThrowsCostsAtMostOneBlock) {
  ThrowingMidiOut devices(midi_);
  platform::SetMidiOut(&devices);
  struct Restore {
    platform::testing::RecordingMidiOut& midi;
    ~Restore() { platform::SetMidiOut(&midi); }
  } restore{midi_};
  LoadSong(Notes(12, 24));
  // Every block of this song holds one note event (a note-on, or a note-off half a step later);
  // the first case, without a throw, counts what a second and a half of it sends.
  struct Case {
    ThrowingMidiOut::Call call;
    size_t blocksLost;
  };
  const Case cases[] = {{ThrowingMidiOut::kNone, 0},
                        {ThrowingMidiOut::kPrepare, 1},
                        {ThrowingMidiOut::kLongMsg, 1},
                        {ThrowingMidiOut::kUnprepare, 0}};
  size_t eventsWithoutThrow = 0;
  const auto noteEvents = [&] { return NoteEvents(MessagesFor(0)).size(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    midi_.ClearMessages();
    ASSERT_EQ(Play({0}), 0);
    ASSERT_TRUE(AdvancePastPreRoll());
    ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() >= 1; }, 2000));
    if (c.call != ThrowingMidiOut::kNone) {
      devices.ThrowOnce(c.call);
    }
    test::LogCapture log;
    EXPECT_NO_THROW(time_.Advance(1500));
    EXPECT_FALSE(devices.Armed()) << "a song block met the throwing call";
    if (g_engine.serviceBusy.load() || g_engine.refillBusy.load()) {
      ADD_FAILURE() << "a busy flag was left set";
      g_engine.serviceBusy = false;  // so that the stop below cannot wait forever
      g_engine.refillBusy = false;
    }
    // Playback went on: the notes after the lost block came, in time.
    EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
    // The reason was recorded on the timer thread and written by the client's next call.
    const bool said =
        log.Text().find("error: MIDI output: a device call threw") != std::string::npos;
    EXPECT_EQ(said, c.call != ThrowingMidiOut::kNone) << log.Text();
    if (c.call == ThrowingMidiOut::kNone) {
      eventsWithoutThrow = noteEvents();
      ASSERT_GE(eventsWithoutThrow, 12u);
    }
    EXPECT_EQ(noteEvents() + c.blocksLost, eventsWithoutThrow);
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
    EXPECT_FALSE(midi_.IsOpen(0));
  }
}

TEST_F(TimerServiceTest, TheEndOfAnEmptySongKeepsAPauseMadeMeanwhile) {
  // Stands for the client's thread: its pause sets the state while this timer call is still on
  // its way to the end check (here: while it posts the tempo change).
  struct PauseOnTempoPost {
    static void Receive(void* /*user*/, uint32_t /*message*/, uint32_t wParam,
                        uint32_t /*lParam*/) {
      if (wParam == ENGINE_TEMPO_CHANGED) {
        g_engine.playState.store(PLAY_PAUSED);
      }
    }
  };
  constexpr uint16_t kHookWindow = 0x4321;
  ASSERT_TRUE(platform::RegisterNotifyTarget(kHookWindow, &PauseOnTempoPost::Receive, nullptr));
  struct Unregister {
    ~Unregister() { platform::UnregisterNotifyTarget(kHookWindow); }
  } unregister;
  ASSERT_EQ(TaktorClose(kClient), 0);
  ASSERT_EQ(TaktorOpen(kClient, kHookWindow), 0);
  LoadSong(Notes(4, 48), /*muted=*/true);
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_EQ(TaktorSetWord(kClient, kPropSongTempo, 100), 0);
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.playedTicks.load() != 0; }, 100));

  EXPECT_EQ(TaktorStatus(kClient), PLAY_PAUSED) << "the client's pause stands";
  EXPECT_EQ(time_.ActiveEvents(), 0u) << "the empty song's timer is ended all the same";
  // Without a timer there is nothing to resume: the next play starts afresh.
  ASSERT_EQ(Play({0}), 0);
  EXPECT_EQ(midi_.OpenCount(0), 2);
}

// A timer that sleeps until the next record falls due (at most 40 ms), as the system timer does,
// against one that wakes every period: the same notes go out at the same times, within the
// period, through a gradual tempo change, a pause and a new song tempo in the middle of a rest;
// and the sleeping one makes a fraction of the calls.
class SleepingTimerTest : public TimerServiceTest,
                          public ::testing::WithParamInterface<const char*> {
 protected:
  struct Run {
    std::vector<NoteEvent> notes;  // timed from the end of the pre-roll
    uint64_t calls = 0;
  };

  Run PlayThrough(const std::string& during) {
    Run run;
    const size_t first = midi_.Messages().size();
    EXPECT_EQ(TaktorSetWord(kClient, kPropSongTempo, 120), 0);  // as the song has it
    EXPECT_EQ(Play({0}), 0);
    EXPECT_TRUE(AdvancePastPreRoll());
    const uint32_t start = time_.NowMs();
    const uint64_t calls = time_.Calls();
    const auto noteOns = [&] {
      size_t n = 0;
      for (size_t i = first; i < midi_.Messages().size(); ++i) {
        for (const NoteEvent& e : NoteEvents({midi_.Messages()[i]})) {
          n += e.on ? 1 : 0;
        }
      }
      return n;
    };
    EXPECT_TRUE(AdvanceUntil([&] { return noteOns() == 1; }, 1000));
    // Both come in a rest, right after the call that sent the note, so that the time since the
    // timer's last call (which a pause drops, and which the old tempo counts) is the same for
    // both timers.
    if (during == "pause") {
      // Shorter than the longest sleep: none of it may count as played.
      EXPECT_EQ(TaktorPause(kClient), 0);
      time_.Advance(20);
      EXPECT_EQ(Play({0}), 0);
    } else if (during == "tempo") {
      EXPECT_EQ(TaktorSetWord(kClient, kPropSongTempo, 150), 0);
    }
    EXPECT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 20000));
    run.calls = time_.Calls() - calls;
    for (size_t i = first; i < midi_.Messages().size(); ++i) {
      for (NoteEvent e : NoteEvents({midi_.Messages()[i]})) {
        e.timeMs -= start;
        run.notes.push_back(e);
      }
    }
    EXPECT_EQ(TaktorStop(kClient, 1), 0);
    return run;
  }
};

TEST_P(SleepingTimerTest, SendsWhatAPeriodicTimerSendsWhenItSendsIt) {
  LoadSong({Note(60, 192, 96, 100), Tempo(80, 0, 1), Note(62, 192, 96, 100), Note(64, 192, 96, 100),
            Note(65, 192, 96, 100)});
  const Run periodic = PlayThrough(GetParam());
  time_.FollowWakeRequests();
  const Run sleeping = PlayThrough(GetParam());
  ASSERT_EQ(sleeping.notes.size(), periodic.notes.size());
  ASSERT_GE(periodic.notes.size(), 8u);  // and the pause's releases
  for (size_t i = 0; i < periodic.notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sleeping.notes[i].key, periodic.notes[i].key);
    EXPECT_EQ(sleeping.notes[i].on, periodic.notes[i].on);
    EXPECT_NEAR(sleeping.notes[i].timeMs, periodic.notes[i].timeMs, Interval());
  }
  if (std::string(GetParam()) == "nothing") {
    EXPECT_LT(sleeping.calls * 10, periodic.calls) << sleeping.calls << " calls";
  }
}

INSTANTIATE_TEST_SUITE_P(During, SleepingTimerTest, ::testing::Values("nothing", "pause", "tempo"));

}  // namespace
}  // namespace taktor::test
