// Live mute, solo and transpose on the real-time path, and the channel snapshot, on the manual
// clock: a mute or solo is heard at the next timer call whatever the rings hold, a transpose
// within the fill lead, and the snapshot shows what went out, not what the interpreter wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sequencer/delivery_mix.h"
#include "engine/sequencer/fill_lead.h"
#include "tests/playback/playback_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Tempo 120, timebase 48: a tick is 10,416 us; a note every 12 ticks is 125 ms.
constexpr uint8_t kStep = 12;
constexpr uint32_t kNoteMs = 125;
constexpr int kNotes = 200;  // 25 s: far more than the rings hold at once

std::vector<Event> Scale(uint8_t first) {
  std::vector<Event> events;
  for (int i = 0; i < kNotes; ++i) {
    events.push_back(Note(static_cast<uint8_t>(first + i % 12), kStep, 10, 100));
  }
  return events;
}

class LiveMixTest : public PlaybackTest {
 protected:
  // Channels A1 and A2 play the same notes, keys 48.. and 60...
  void LoadTwoChannels() {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0).Events(Scale(48));
    song.Track(1).Channel(1).Events(Scale(60));
    ASSERT_EQ(Load(song), 0);
  }
  void AdvanceTo(uint32_t ms) {
    while (time_.NowMs() < ms) {
      time_.Advance(Interval());
    }
  }
  std::vector<NoteEvent> Notes() const { return NoteEvents(MessagesFor(0)); }
  static void Set(uint16_t id, uint32_t value) { ASSERT_EQ(TaktorSetLong(kClient, id, value), 0); }
  // The first note event on `channel` at `fromMs` or later that `match` accepts.
  std::optional<NoteEvent> First(int channel, uint32_t fromMs,
                                 const std::function<bool(const NoteEvent&)>& match) const {
    for (const NoteEvent& n : Notes()) {
      if (n.channel == channel && n.timeMs >= fromMs && match(n)) {
        return n;
      }
    }
    return std::nullopt;
  }
  static int Sounding(const std::vector<NoteEvent>& notes, int channel, uint32_t beforeMs) {
    int sounding = 0;
    for (const NoteEvent& n : notes) {
      if (n.channel == channel && n.timeMs < beforeMs) {
        sounding += n.on ? 1 : -1;
      }
    }
    return sounding;
  }
};

struct LiveCase {
  const char* name;
  uint16_t id;
  uint32_t value;
  int silenced;  // the channel that stops sounding
  int playing;   // the one that goes on; -1: none does
};

class LiveMuteTest : public LiveMixTest, public ::testing::WithParamInterface<LiveCase> {};

// A change while the rings hold many seconds of the song: the silenced channel's sounding note
// ends at the next call, none of its notes is struck afterwards, the other channel plays on,
// and taking the change back makes the channel strike its next note.
TEST_P(LiveMuteTest, IsHeardAtTheNextTimerCall) {
  const LiveCase& c = GetParam();
  LoadTwoChannels();
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  // In the middle of a note: a note is struck every 125 ms and sounds for 104 ms of them.
  const uint32_t start = time_.NowMs();
  AdvanceTo(start + 3000);
  while (Sounding(Notes(), c.silenced, time_.NowMs() + 1) == 0) {
    time_.Advance(Interval());
  }
  const uint32_t changed = time_.NowMs();
  Set(c.id, c.value);
  time_.Advance(Interval());
  const std::optional<NoteEvent> off = First(c.silenced, changed, [](auto& n) { return !n.on; });
  ASSERT_TRUE(off.has_value());
  EXPECT_LE(off->timeMs, changed + Interval()) << "lag of the release";
  AdvanceTo(changed + 2000);
  // Notes struck in the call before the change went out before it.
  EXPECT_FALSE(First(c.silenced, changed + 1, [](auto& n) { return n.on; }).has_value());
  if (c.playing >= 0) {
    EXPECT_TRUE(First(c.playing, changed + 1000, [](auto& n) { return n.on; }).has_value());
  } else {
    EXPECT_FALSE(First(0, changed + 1, [](auto& n) { return n.on; }).has_value());
  }
  EXPECT_EQ(Sounding(Notes(), c.silenced, time_.NowMs() + 1), 0);

  const uint32_t back = time_.NowMs();
  Set(c.id, 0);
  AdvanceTo(back + 1000);
  const std::optional<NoteEvent> on = First(c.silenced, back, [](auto& n) { return n.on; });
  ASSERT_TRUE(on.has_value());
  EXPECT_LE(on->timeMs, back + kNoteMs + Interval()) << "lag of the next note";
  ::testing::Test::RecordProperty("release_lag_ms", static_cast<int>(off->timeMs - changed));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LiveMuteTest,
    ::testing::Values(LiveCase{"MuteA1", PROP_MUTE_A, 0x0001, 0, 1},
                      LiveCase{"SoloA2", PROP_SOLO_A, 0x0002, 0, 1},
                      LiveCase{"SoloOnPortBSilencesPortA", PROP_SOLO_B, 0x0001, 1, -1}),
    [](const ::testing::TestParamInfo<LiveCase>& i) { return std::string(i.param.name); });

// What the interpreter acts on (transpose) is heard once the lead it writes ahead has played.
TEST_F(LiveMixTest, TransposeIsHeardWithinTheFillLead) {
  LoadTwoChannels();
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  AdvanceTo(time_.NowMs() + 3000);
  const uint32_t changed = time_.NowMs();
  ASSERT_EQ(TaktorSetWord(kClient, PROP_TRANSPOSE, 12), 0);
  AdvanceTo(changed + 3000);
  // Channel A2 plays keys 60-71 untransposed, 72-83 transposed.
  const std::optional<NoteEvent> moved =
      First(1, changed, [](auto& n) { return n.on && n.key >= 72; });
  ASSERT_TRUE(moved.has_value());
  const uint32_t lag = moved->timeMs - changed;
  // The interpreter is at most the lead and one instant ahead; the next note it writes comes at
  // most a note later.
  EXPECT_LE(lag, engine::kFillLeadUs / 1000 + 2 * kNoteMs + Interval());
  ::testing::Test::RecordProperty("transpose_lag_ms", static_cast<int>(lag));
  ASSERT_EQ(TaktorSetWord(kClient, PROP_TRANSPOSE, 0), 0);
}

// The rings are kept no more than the fill lead ahead of what is played.
TEST_F(LiveMixTest, TheInterpreterWritesNoFurtherAheadThanTheLead) {
  LoadTwoChannels();
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  const uint64_t leadTicks = engine::kFillLeadUs / g_engine.usPerTick.load();
  for (int call = 0; call < 500; ++call) {
    time_.Advance(Interval());
    const uint32_t written = g_engine.loopLimit.step;
    const uint32_t played = g_engine.playedTicks.load();
    ASSERT_LE(written, played + leadTicks + kStep) << "call " << call;
  }
  EXPECT_EQ(g_engine.ringUnderruns.load(), 0u);
}

TaktorChannelSnapshot Snapshot() {
  TaktorChannelSnapshot s{};
  EXPECT_EQ(TaktorGetLong(kClient, PROP_CHANNEL_SNAPSHOT, &s), 0);
  return s;
}

// The snapshot at known ticks: what went out by then, although the interpreter wrote the song's
// first second ahead at the play start.
TEST_F(LiveMixTest, SnapshotShowsWhatWasDeliveredByEachTick) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  // A3: bank 8 program 5 at tick 1, a note of velocity 90 at tick 1 (48 ticks long), expression
  // at tick 49, program 6 and a note of velocity 70 at tick 97. B2 is set to drums by a GS
  // exclusive at tick 49.
  song.Track(0).Channel(2).Events({Cmd(0xE2, 0, 5, 8), Note(60, 48, 48, 90), ControlChange(11, 80),
                                   ControlChange(7, 100, 48), Cmd(0xEC, 0, 6, 0),
                                   Note(62, 48, 40, 70)});
  song.Track(1).Channel(17).Events({Note(0, 48, 0, 0), Cmd(0xDF, 0, 0x10, 0x42),
                                    Cmd(0xDD, 0, 0x40, 0x12), Cmd(0xDE, 0, 0x15, 0x01)});
  ASSERT_EQ(Load(song), 0);
  ASSERT_EQ(Play({0, 1}), 0);
  EXPECT_GE(g_engine.loopLimit.step, 49u) << "the interpreter runs ahead";
  const TaktorChannelState& a3 = Snapshot().channels[2];
  EXPECT_EQ(a3.program, 0xFF) << "nothing delivered before the song starts";
  EXPECT_EQ(a3.noteOns, 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  auto atTick = [&](uint32_t tick) {
    ASSERT_TRUE(AdvanceUntil([&] { return g_engine.playedTicks.load() >= tick; }));
  };
  atTick(2);
  TaktorChannelSnapshot s = Snapshot();
  EXPECT_GE(s.playedTicks, 2u);
  EXPECT_EQ(s.channels[2].program, 5);
  EXPECT_EQ(s.channels[2].bankMsb, 8);
  EXPECT_EQ(s.channels[2].bankLsb, 0);
  EXPECT_EQ(s.channels[2].notes, 1);
  EXPECT_EQ(s.channels[2].velocity, 90);
  EXPECT_EQ(s.channels[2].noteOns, 1);
  EXPECT_EQ(s.channels[2].expression, 0xFF);
  EXPECT_EQ(s.channels[16 + 1].flags & TAKTOR_CHANNEL_DRUMS, 0);
  EXPECT_EQ(s.channels[9].flags & TAKTOR_CHANNEL_DRUMS, TAKTOR_CHANNEL_DRUMS);
  atTick(50);
  s = Snapshot();
  EXPECT_EQ(s.channels[2].notes, 0) << "the first note ended at tick 49";
  EXPECT_EQ(s.channels[2].expression, 80);
  EXPECT_EQ(s.channels[2].program, 5);
  EXPECT_EQ(s.channels[16 + 1].flags & TAKTOR_CHANNEL_DRUMS, TAKTOR_CHANNEL_DRUMS);
  atTick(98);
  s = Snapshot();
  EXPECT_EQ(s.channels[2].program, 6);
  EXPECT_EQ(s.channels[2].volume, 100);
  EXPECT_EQ(s.channels[2].velocity, 70);
  EXPECT_EQ(s.channels[2].noteOns, 2);
  EXPECT_EQ(s.channels[2].notes, 1);
  // Mute and solo show at once, the channel's note released.
  Set(PROP_MUTE_A, 1u << 2);
  Set(PROP_SOLO_B, 1u << 1);
  time_.Advance(Interval());
  s = Snapshot();
  EXPECT_EQ(s.channels[2].flags & 0x7, TAKTOR_CHANNEL_MUTED | TAKTOR_CHANNEL_SILENT);
  EXPECT_EQ(s.channels[2].notes, 0);
  EXPECT_EQ(s.channels[17].flags & 0x7, TAKTOR_CHANNEL_SOLO);
  EXPECT_EQ(s.channels[0].flags & 0x7, TAKTOR_CHANNEL_SILENT);
  Set(PROP_MUTE_A, 0);
  Set(PROP_SOLO_B, 0);
  // A pause releases what sounds; the snapshot says so.
  ASSERT_EQ(TaktorPause(kClient), 0);
  EXPECT_EQ(Snapshot().channels[2].notes, 0);
}

TEST_F(LiveMixTest, SnapshotRefusesANullPointer) {
  EXPECT_EQ(TaktorGetLong(kClient, PROP_CHANNEL_SNAPSHOT, nullptr), ERR_BAD_POINTER);
}

struct DropCase {
  const char* name;
  uint16_t silenced;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
};

class DropSilencedNotesTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropSilencedNotesTest, KeepsEverythingButTheNotesOfSilencedChannels) {
  const DropCase& c = GetParam();
  std::vector<uint8_t> out(c.in.size() + 1, 0xEE);
  const uint16_t n = engine::DropSilencedNotes(c.in.data(), static_cast<uint16_t>(c.in.size()),
                                               c.silenced, out.data());
  out.resize(n);
  EXPECT_EQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DropSilencedNotesTest,
    ::testing::Values(
        DropCase{"NothingSilenced",
                 0,
                 {0x90, 60, 100, 61, 90, 0xB0, 7, 100},
                 {0x90, 60, 100, 61, 90, 0xB0, 7, 100}},
        DropCase{
            "ARunOfASilencedChannel", 1, {0x90, 60, 100, 61, 90, 0x91, 62, 80}, {0x91, 62, 80}},
        DropCase{"ControllersProgramsAndPressureStay",
                 1,
                 {0xB0, 7, 100, 0xC0, 5, 0xD0, 40, 0x80, 60, 64, 0xE0, 0, 64},
                 {0xB0, 7, 100, 0xC0, 5, 0xD0, 40, 0xE0, 0, 64}},
        DropCase{"RunningStatusHoldsAcrossADroppedRun",
                 1 << 2,
                 {0xB0, 7, 100, 0x92, 60, 100, 0xB0, 10, 64},
                 {0xB0, 7, 100, 10, 64}},
        DropCase{"ExclusivesPassAndEndRunningStatus",
                 1,
                 {0x91, 60, 1, 0xF0, 0x41, 0x10, 0xF7, 0x91, 61, 2, 0x90, 62, 3},
                 {0x91, 60, 1, 0xF0, 0x41, 0x10, 0xF7, 0x91, 61, 2}},
        DropCase{"NoteOffsAsVelocityZeroToo", 1 << 15, {0x9F, 60, 0, 0x8F, 61, 64}, {}}),
    [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace taktor::test
