// Playing on the software S-MPU through the engine's exports: the song's end, pause, resume,
// stop and tempo changes, the progress read from the driver's report and monitor ring, a ring
// that runs dry while the song plays, and what the device list and play show with the driver
// absent, without units, with one unit and with two.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/smpu/smpu_driver.h"
#include "tests/smpu/smpu_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using platform::testing::RecordedMessage;

class SmpuPlayTest : public SmpuEngineTest {
 protected:
  // Eight quarter notes on port A channel 0 (48 ticks a quarter at 120: 500 ms apart), a
  // measure end after every fourth, and a controller on port B.
  static SongBuilder EightNotes() {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    std::vector<Event> events;
    for (int i = 0; i < 8; ++i) {
      events.push_back(Note(static_cast<uint8_t>(60 + i), 48, 24, 100));
      if (i % 4 == 3) {
        events.push_back(MeasureEnd());
      }
    }
    song.Track(0).Channel(0).Events(events);
    song.Track(1).Channel(0x11).Events({ControlChange(10, 30, 48), End()});
    return song;
  }

  // Note-ons (status 9n, velocity > 0) the device received, in order.
  std::vector<RecordedMessage> NoteOns(int32_t device) const {
    std::vector<RecordedMessage> out;
    for (const auto& m : midi_.Messages()) {
      if (m.deviceId == device && m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 &&
          m.bytes[2] != 0) {
        out.push_back(m);
      }
    }
    return out;
  }
};

TEST_F(SmpuPlayTest, SongEndsOnceWithProgressFromTheDriver) {
  ASSERT_EQ(Load(EightNotes()), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  EXPECT_EQ(g_engine.smpuActive, 1);
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_RUNNING);
  Advance(2600);
  uint32_t elapsed = 0;
  ASSERT_EQ(TaktorGetLong(kSmpuClient, PROP_ELAPSED_MS, &elapsed), 0);
  EXPECT_NEAR(static_cast<double>(elapsed), 2600.0, 140.0);  // reports every 100 ms, 33 ms frames
  uint16_t measure = 0, tempo = 0;
  ASSERT_EQ(TaktorGetWord(kSmpuClient, PROP_CURRENT_MEASURE, &measure), 0);
  EXPECT_EQ(measure, 2);
  ASSERT_EQ(TaktorGetWord(kSmpuClient, PROP_CURRENT_TEMPO, &tempo), 0);
  EXPECT_EQ(tempo, 120);
  EXPECT_EQ(notify_.Count(ENGINE_TEMPO_CHANGED), 1u);
  ASSERT_TRUE(PlayToEnd());
  Advance(500);
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
  // The notes at their times: the first at tick 1, then every 500 ms (10416.7 us a tick).
  const auto notes = NoteOns(kOutA);
  ASSERT_EQ(notes.size(), 8u);
  for (size_t i = 0; i < notes.size(); ++i) {
    const double ideal = startMs_ + 10.4 + 500.0 * i;
    EXPECT_NEAR(notes[i].timeMs, ideal, 1.5) << "note " << i;
    EXPECT_EQ(notes[i].bytes[1], 60 + i);
  }
  // Port B's controller went to output B; every note was released (note-on velocity 0).
  const auto b = midi_.BytesFor(kOutB);
  const uint8_t controller[] = {0xB1, 0x0A, 0x1E};
  EXPECT_NE(std::search(b.begin(), b.end(), std::begin(controller), std::end(controller)), b.end());
  int offs = 0;
  for (const auto& m : midi_.Messages()) {
    offs += m.deviceId == kOutA && m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] == 0;
  }
  EXPECT_EQ(offs, 8);
}

// Beats played (0x4011) count on this path too, also when every track starts late (a step
// shift of 2: the start offset is -1), from the driver's reports.
TEST_F(SmpuPlayTest, BeatsPlayedCountFromTheReports) {
  for (int8_t shift : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "step shift " << int{shift});
    SongBuilder song = EightNotes();
    song.Track(0).StepShift(shift);
    song.Track(1).StepShift(shift);
    ASSERT_EQ(Load(song), 0);
    ASSERT_EQ(PlaySmpu(), 0);
    Advance(2600);
    uint32_t beats = 0;
    ASSERT_EQ(TaktorGetLong(kSmpuClient, PROP_ELAPSED_BEATS, &beats), 0);
    // The ticks of the time reported (96 a second at 120 beats a minute); the beats of them,
    // less the start offset.
    uint32_t elapsed = 0;
    ASSERT_EQ(TaktorGetLong(kSmpuClient, PROP_ELAPSED_MS, &elapsed), 0);
    ASSERT_GT(elapsed, 2000u);
    const uint32_t ticks = g_engine.playedTicks.load();
    EXPECT_NEAR(static_cast<double>(ticks), elapsed * 96.0 / 1000.0, 1.0);
    EXPECT_EQ(beats, static_cast<uint32_t>(int64_t{ticks / 48} - g_engine.startOffset));
    EXPECT_GT(beats, 0u);
    TaktorStop(kSmpuClient, 1);
    SettleEvents();
  }
}

// The unit opens output B only for a song that plays on port B (by its channel byte or a
// channel change), as the MME path opens port B's device: a song on port A alone leaves output
// B's device shut, resets included, whatever ports the play names.
TEST_F(SmpuPlayTest, OutputBOpensOnlyForASongOnPortB) {
  struct Case {
    const char* name;
    uint8_t channel;
    std::vector<Event> events;
    bool portB;
  };
  const Case cases[] = {
      {"port A only", 0x00, {Note(60, 24, 12, 100), Note(62, 24, 12, 100)}, false},
      {"channel byte of port B", 0x13, {Note(60, 24, 12, 100)}, true},
      {"channel change to 20",
       0x00,
       {Note(60, 24, 12, 100), Cmd(0xE6, 0, 20), Note(62, 24, 12, 100)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(c.channel).Events(c.events);
    const int before = midi_.OpenCount(kOutB);
    ASSERT_EQ(Load(song), 0);
    ASSERT_EQ(PlaySmpu(), 0);
    ASSERT_TRUE(PlayToEnd());
    TaktorStop(kSmpuClient, 1);
    SettleEvents();
    EXPECT_EQ(midi_.OpenCount(kOutB) - before, c.portB ? 1 : 0);
    EXPECT_GT(midi_.OpenCount(kOutA), 0);
  }
}

// The endless-loop limit on this path: the loop ends after the set passes, so the song ends,
// and the fade brings the volumes down to all but silence over the last second.
TEST_F(SmpuPlayTest, AnEndlessLoopEndsAfterItsPassesAndFadesOut) {
  for (uint16_t passes : {2, 3}) {  // the pass before the last foresees the end
    SCOPED_TRACE(testing::Message() << passes << " passes");
    ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_LOOP_PASSES, passes), 0);
    ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_LOOP_FADE_SECONDS, 1), 0);
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0).Events({ControlChange(7, 90), LoopStart(), Note(60, 48, 40, 100),
                                     Note(62, 48, 40, 100), LoopEnd(0)});
    const size_t before = midi_.Messages().size();
    ASSERT_EQ(Load(song), 0);
    ASSERT_EQ(PlaySmpu(), 0);
    ASSERT_TRUE(PlayToEnd(20000)) << "the loop ends";
    std::vector<uint8_t> volumes;
    int notes = 0;
    const auto messages = midi_.Messages();
    for (size_t i = before; i < messages.size(); ++i) {
      const auto& m = messages[i];
      if (m.deviceId != kOutA || m.bytes.size() != 3) {
        continue;
      }
      if (m.bytes[0] == 0xB0 && m.bytes[1] == 7) {
        volumes.push_back(m.bytes[2]);
      }
      if (m.bytes[0] == 0x90 && m.bytes[1] == 60 && m.bytes[2] != 0) {
        ++notes;
      }
    }
    EXPECT_EQ(notes, passes);
    ASSERT_GT(volumes.size(), 20u) << "a gradual fade";
    EXPECT_TRUE(std::find(volumes.begin(), volumes.end(), 90) != volumes.end());
    EXPECT_TRUE(std::is_sorted(volumes.rbegin(), volumes.rend() - 1)) << "falling";
    EXPECT_LE(volumes.back(), 90 / 8) << "all but silent at the end";
    TaktorStop(kSmpuClient, 1);
    SettleEvents();
  }
}

// The fade of one pass or of several on this path: channel 0's volumes fall from a second before
// the end of the last pass, the cut (one pass is two seconds), to all but silence at it.
TEST_F(SmpuPlayTest, TheFadeStartsItsSecondsBeforeTheCutAndEndsAtIt) {
  struct Case {
    uint16_t passes;
    uint16_t seconds;
  };
  // Fades of 3 s are longer than a pass, and than the whole output with one pass.
  for (const Case c : {Case{1, 0}, Case{1, 1}, Case{1, 3}, Case{2, 0}, Case{2, 1}, Case{2, 3}}) {
    SCOPED_TRACE(testing::Message() << c.passes << " passes, fade " << c.seconds);
    ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_LOOP_PASSES, c.passes), 0);
    ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_LOOP_FADE_SECONDS, c.seconds), 0);
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    std::vector<Event> events = {ControlChange(7, 90), LoopStart()};
    for (uint8_t key : {60, 62, 64, 65}) {
      events.push_back(Note(key, 48, 40, 100));
    }
    events.push_back(LoopEnd(0));
    song.Track(0).Channel(0).Events(events);
    const size_t before = midi_.Messages().size();
    ASSERT_EQ(Load(song), 0);
    ASSERT_EQ(PlaySmpu(), 0);
    ASSERT_TRUE(PlayToEnd(20000)) << "the loop ends";
    const auto messages = midi_.Messages();
    std::vector<RecordedMessage> faded;  // volumes below the song's 90 (after the play's reset)
    uint32_t firstNoteMs = 0;
    bool noteSeen = false;
    for (size_t i = before; i < messages.size(); ++i) {
      const auto& m = messages[i];
      if (m.deviceId != kOutA || m.bytes.size() != 3) {
        continue;
      }
      if (noteSeen && m.bytes[0] == 0xB0 && m.bytes[1] == 7 && m.bytes[2] < 90) {
        faded.push_back(m);
      }
      if (!noteSeen && m.bytes[0] == 0x90 && m.bytes[2] != 0) {
        noteSeen = true;
        firstNoteMs = m.timeMs;
      }
    }
    TaktorStop(kSmpuClient, 1);
    SettleEvents();
    ASSERT_TRUE(noteSeen);
    if (c.seconds == 0) {
      EXPECT_TRUE(faded.empty()) << "no fade";
      continue;
    }
    ASSERT_GT(faded.size(), 20u) << "a gradual fade";
    const double cutMs = firstNoteMs + 2000.0 * c.passes;
    // Within a frame and a 64th of the fade, the step it moves on by (a long fade's is longer).
    const double slackMs = std::max(50.0, 33.0 + 1000.0 * c.seconds / 64);
    EXPECT_NEAR(faded.front().timeMs, std::max<double>(firstNoteMs, cutMs - 1000.0 * c.seconds),
                slackMs)
        << "the first step down";
    EXPECT_NEAR(faded.back().timeMs, cutMs, 50.0) << "the last step down";
    EXPECT_LE(faded.back().bytes[2], 90 / 16);
    for (size_t i = 1; i < faded.size(); ++i) {
      EXPECT_LE(faded[i].bytes[2], faded[i - 1].bytes[2]) << "rises at " << faded[i].timeMs;
    }
  }
}

TEST_F(SmpuPlayTest, PauseReleasesNotesAndResumeGoesOnWhereItStopped) {
  ASSERT_EQ(Load(EightNotes()), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  Advance(1100);  // note 3 sounds
  ASSERT_EQ(TaktorPause(kSmpuClient), 0);
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_PAUSED);
  const auto atPause = midi_.Messages();
  // Note 3 (62) was released at once.
  ASSERT_FALSE(atPause.empty());
  EXPECT_EQ(atPause.back().bytes, (std::vector<uint8_t>{0x90, 62, 0}));
  Advance(3000);
  EXPECT_EQ(midi_.Messages().size(), atPause.size());
  uint32_t elapsed = 0;
  ASSERT_EQ(TaktorGetLong(kSmpuClient, PROP_ELAPSED_MS, &elapsed), 0);
  EXPECT_LT(elapsed, 1200u);
  const uint32_t resumedAt = time_.NowMs();
  const int16_t other = 2;
  ASSERT_EQ(TaktorPlay(kSmpuClient, &other, 1), 0);  // resumes: the port list is not used
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_RUNNING);
  Advance(500);
  const auto notes = NoteOns(kOutA);
  ASSERT_EQ(notes.size(), 4u);
  // Note 4 was due 1510.4 ms into the song; 1100 ms had played.
  EXPECT_NEAR(notes[3].timeMs, resumedAt + 410.4, 1.5);
  ASSERT_EQ(TaktorStop(kSmpuClient, 1), 0);
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_STOPPED);
  EXPECT_EQ(g_engine.smpu.handle.load(), -1);
  EXPECT_EQ(g_engine.timerId.load(), 0);
  Advance(3000);
  EXPECT_EQ(NoteOns(kOutA).size(), 4u);
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 0u);
}

TEST_F(SmpuPlayTest, TempoChangeWhilePlayingScalesTheDriversClock) {
  ASSERT_EQ(Load(EightNotes()), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  Advance(1200);
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_SONG_TEMPO, 60), 0);  // half speed
  ASSERT_TRUE(PlayToEnd());
  const auto notes = NoteOns(kOutA);
  ASSERT_EQ(notes.size(), 8u);
  EXPECT_NEAR(notes[2].timeMs - notes[1].timeMs, 500.0, 1.5);
  EXPECT_NEAR(notes[4].timeMs - notes[3].timeMs, 1000.0, 1.5);
  EXPECT_NEAR(notes[7].timeMs - notes[6].timeMs, 1000.0, 1.5);
  // A new start plays at the new tempo from the beginning.
  midi_.ClearMessages();
  ASSERT_EQ(PlaySmpu(), 0);
  ASSERT_TRUE(PlayToEnd());
  const auto again = NoteOns(kOutA);
  ASSERT_EQ(again.size(), 8u);
  EXPECT_NEAR(again[1].timeMs - again[0].timeMs, 1000.0, 1.5);
}

TEST_F(SmpuPlayTest, ADryRingWhileTracksPlayIsAnUnderrunNotTheEnd) {
  // Three seconds of one note a tick at 960 ticks a second: more than the ring holds.
  SongBuilder song;
  song.Timebase(240).Tempo(240);
  std::vector<Event> notes;
  for (int i = 0; i < 2880; ++i) {
    notes.push_back(Note(static_cast<uint8_t>(40 + i % 40), 1, 1, 90));
  }
  song.Track(0).Events(notes);
  ASSERT_EQ(Load(song), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  Advance(100);
  // The words not yet taken are lost, as if the interpreter had fallen behind.
  engine::OutputRing& ring = *g_engine.outputRing[0];
  ring.read.store(ring.write.load());
  const uint32_t before = engine::g_smpu.underruns.load();
  EXPECT_NE(RSSCALLBACKMAN(), 0);
  EXPECT_EQ(engine::g_smpu.underruns.load(), before + 1);
  EXPECT_EQ(g_engine.smpuEndFlag.load(), 0);
  EXPECT_NE(g_engine.workTrackMask.load(), 0u);
  Advance(1000);
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_RUNNING);
  ASSERT_TRUE(PlayToEnd());
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
  // The dropped words' time is lost; everything after them played.
  EXPECT_GT(time_.NowMs() - startMs_, 2000u);
}

TEST_F(SmpuPlayTest, DenseSongPlaysWholeBeforeItEnds) {
  // One pitch bend a tick at 960 ticks a second for 10 s, and eighteen 1 KB exclusives at once.
  SongBuilder song;
  song.Timebase(240).Tempo(240);
  std::vector<Event> bends;
  for (int i = 0; i < 9600; ++i) {
    bends.push_back(Cmd(0xEE, 1, static_cast<uint8_t>(i & 0x7F), 0x40));
  }
  song.Track(0).Events(bends);
  for (int t = 1; t < 18; ++t) {
    std::vector<Event> exclusive = {Cmd(0x98, 1, 0x41, 0x10)};
    for (int i = 0; i < 500; ++i) {
      exclusive.push_back(Cmd(0xF7, 0, 0x01, 0x02));
    }
    exclusive.push_back(End());
    song.Track(t).Channel(static_cast<uint8_t>(t % 16)).Events(exclusive);
  }
  ASSERT_EQ(Load(song), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  Advance(9000);
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_RUNNING);
  ASSERT_TRUE(PlayToEnd(5000));
  int bendsHeard = 0, exclusives = 0;
  uint32_t lastBend = 0;
  for (const auto& m : midi_.Messages()) {
    if (m.deviceId == kOutA && (m.bytes[0] & 0xF0) == 0xE0 && m.bytes[2] == 0x40 &&
        m.bytes[1] != 0x00) {
      ++bendsHeard;
      lastBend = m.timeMs;
    }
    exclusives += m.deviceId == kOutA && m.bytes[0] == 0xF0 && m.bytes.size() == 1002;
  }
  EXPECT_EQ(bendsHeard, 9600 - 9600 / 128);  // those with a zero low byte count as resets
  EXPECT_EQ(exclusives, 17);
  EXPECT_NEAR(lastBend, startMs_ + 10000.0, 5.0);
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
}

// What the engine shows of the driver, by its rdSMPU.ini.
struct UnitCase {
  const char* name;
  const char* settings;
  uint16_t units;
};

class SmpuUnitsTest : public SmpuEngineTest, public ::testing::WithParamInterface<UnitCase> {
 protected:
  std::string DriverSettings() const override { return GetParam().settings; }
};

TEST_P(SmpuUnitsTest, OpenListAndPlayFollowTheUnitsThatAnswer) {
  const uint16_t units = GetParam().units;
  EXPECT_NE(g_engine.smpu.library, nullptr);
  EXPECT_EQ(g_engine.smpuUnits, units);
  uint16_t flags = 0;
  ASSERT_EQ(TaktorGetWord(kSmpuClient, PROP_DEVICE_FLAGS, &flags), 0);
  EXPECT_EQ(flags & 0x3000, units);
  int16_t n = 0;
  ASSERT_EQ(TaktorOutGetNumDevs(kSmpuClient, &n), 0);
  // Under their own ids: two records a unit first.
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
  int16_t listed = 0;
  ASSERT_EQ(TaktorOutGetNumDevs(kSmpuClient, &listed), 0);
  const int unitCount = (units & DEV_SMPU1 ? 1 : 0) + (units & DEV_SMPU2 ? 1 : 0);
  EXPECT_EQ(listed, n + 2 * unitCount);
  std::vector<TaktorDeviceRecord> records(static_cast<size_t>(listed));
  ASSERT_EQ(TaktorOutGetDevCaps(kSmpuClient, records.data(),
                                static_cast<uint16_t>(records.size() * sizeof records[0])),
            0);
  if (unitCount > 0) {
    EXPECT_EQ(records[0].id, DEVICE_ID_SMPU1_A);
    EXPECT_STREQ(records[0].name, "S-MPU MIDI Out A Port #1");
    EXPECT_EQ(records[1].id, DEVICE_ID_SMPU1_B);
  }
  if (unitCount > 1) {
    EXPECT_EQ(records[2].id, DEVICE_ID_SMPU2_A);
    EXPECT_STREQ(records[3].name, "S-MPU MIDI Out B Port #2");
  }
  ASSERT_EQ(Load(SongBuilder().Timebase(48).Tempo(120)), 0);
  // Reached by name, S-MPU ids are refused; under their own ids they play.
  const int16_t smpuA = DEVICE_ID_SMPU1_A;
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_SMPU_VIA_DEVICE_NAME, 1), 0);
  EXPECT_EQ(TaktorPlay(kSmpuClient, &smpuA, 1), ERR_BAD_PARAMETER);
  const int16_t played = PlaySmpu({DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_B});
  if (unitCount == 0) {
    // The unit does not open: the start ends with the device-open error, nothing runs.
    EXPECT_EQ(played, platform::MMSYSERR_ALLOCATED);
    EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_STOPPED);
    EXPECT_EQ(g_engine.smpu.handle.load(), -1);
    EXPECT_EQ(g_engine.timerId.load(), 0);
    EXPECT_EQ(g_engine.smpuActive, 0);
  } else {
    EXPECT_EQ(played, 0);
    EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_RUNNING);
    EXPECT_GE(g_engine.smpu.handle.load(), 0);
  }
  EXPECT_EQ(TaktorStop(kSmpuClient, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Units, SmpuUnitsTest,
                         ::testing::Values(UnitCase{"none", "Units=0\n", 0},
                                           UnitCase{"one", "", DEV_SMPU1},
                                           UnitCase{"two", "Units=2\n", DEV_SMPU1 | DEV_SMPU2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SmpuEngineTest, WithoutTheDriverTheSmpuIsNotThere) {
  // The state the engine is in when the library cannot be loaded.
  engine::CloseSmpuDriver();
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  int16_t n = 0;
  ASSERT_EQ(TaktorOutGetNumDevs(kSmpuClient, &n), 0);
  uint16_t flags = 0;
  ASSERT_EQ(TaktorGetWord(kSmpuClient, PROP_DEVICE_FLAGS, &flags), 0);
  EXPECT_EQ(flags & 0x3000, 0);
  EXPECT_EQ(n, 4);  // the recorders only
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
  ASSERT_EQ(TaktorOutGetNumDevs(kSmpuClient, &n), 0);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(Load(SongBuilder().Timebase(48).Tempo(120)), 0);
  EXPECT_EQ(PlaySmpu(), platform::MMSYSERR_ALLOCATED);
  EXPECT_EQ(TaktorStatus(kSmpuClient), PLAY_STOPPED);
  EXPECT_TRUE(midi_.Messages().empty());
}

}  // namespace
}  // namespace taktor::test
