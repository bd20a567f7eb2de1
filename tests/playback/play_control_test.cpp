// Play, pause, resume and stop through the exports: the messages each step sends, the devices
// it opens and closes, and the state it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/playback/playback_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// These tests drive the exports on the manual clock, so the timer moves only while a test advances
// it, then compare the recorded bytes, open and close counts and timer state with exact
// expectations. Most load a song, play until it has reached a known point, make the call under
// test and read back what the device received. The recorder's log and counts build up over a test,
// so tests that loop over cases clear them, save a starting value or use a different device per
// round. The engine's state is one global, which the checks read directly.
class PlayControlTest : public PlaybackTest {
 protected:
  // Long notes: key 60 on channel 0 struck by two tracks, and channel 3 with volume 90.
  void LoadSustainedSong() {
    // At timebase 48 and tempo 120 a tick lasts 60000000 / (120 * 48), about 10417 us, so the
    // 200-tick notes sound for about 2.1 s. That outlasts the pauses and advances in the tests
    // that need them still sounding.
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0).Events({Note(60, 200, 200, 100)});
    song.Track(1).Channel(0).Events({Note(60, 200, 200, 90)});
    song.Track(2).Channel(3).Events({ControlChange(7, 90), Note(67, 200, 200, 80)});
    ASSERT_EQ(Load(song), 0);
  }
  // Plays until the three note-ons have gone out.
  void PlayUntilNotesSound(const std::vector<int16_t>& ports) {
    ASSERT_EQ(Play(ports), 0);
    // The predicate recounts the whole log of the first port at each timer period. The log must
    // therefore hold no note-ons from an earlier run, or the count of three is met too early or
    // passed.
    ASSERT_TRUE(AdvanceUntil(
        [&] {
          int on = 0;
          for (const NoteEvent& n : NoteEvents(MessagesFor(ports[0]))) {
            on += n.on ? 1 : 0;
          }
          return on == 3;
        },
        5000));
  }
  // One recorded message is a whole buffer, which may hold many MIDI messages. The result is empty
  // when the device has received nothing.
  std::vector<uint8_t> LastMessage(int32_t device) {
    const auto messages = MessagesFor(device);
    return messages.empty() ? std::vector<uint8_t>{} : messages.back().bytes;
  }
};

TEST_F(PlayControlTest, StopReleasesEveryStrikeOfASoundingNote) {
  struct Case {
    uint32_t options;
    std::vector<uint8_t> run;  // the note-off run for key 60, struck twice
    std::vector<uint8_t> ch3;
  };
  // Key 60 was struck by two tracks, so its release appears twice, the second time under running
  // status without a new status byte. By default a release is a note-on with velocity 0; with the
  // option set it is status 8n with velocity 40 hex.
  const Case cases[] = {{0, {0x90, 0x3C, 0x00, 0x3C, 0x00}, {0x93, 0x43, 0x00}},
                        {OPT_NOTE_OFF_8N, {0x80, 0x3C, 0x40, 0x3C, 0x40}, {0x83, 0x43, 0x40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    LoadSustainedSong();
    ASSERT_EQ(TaktorSetLong(kClient, kPropOptions, c.options), 0);
    PlayUntilNotesSound({0});
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
    std::vector<uint8_t> expected;
    // The stop sends the sixteen channel groups as one buffer in channel order. Each note-off run
    // sits right after its channel's volume message, and channels with nothing sounding have no
    // run.
    for (int ch = 0; ch < 16; ++ch) {
      const std::vector<uint8_t> none;
      const auto group = ResetBytes::ChannelGroup(ch, 0, false,
                                                  ch == 0   ? c.run
                                                  : ch == 3 ? c.ch3
                                                            : none);
      expected.insert(expected.end(), group.begin(), group.end());
    }
    EXPECT_EQ(LastMessage(0), expected);
    EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
    EXPECT_FALSE(midi_.IsOpen(0));
    EXPECT_EQ(time_.ActiveEvents(), 0u);
    EXPECT_TRUE(time_.ActivePeriods().empty());
    EXPECT_EQ(g_engine.noteCount[0][0][60], 0);
    // Without this, the first round's three note-ons would satisfy PlayUntilNotesSound at once in
    // the second round, before its song had started.
    midi_.ClearMessages();
  }
}

TEST_F(PlayControlTest, PauseSilencesAndPlayResumesWithTheSongsVolumes) {
  LoadSustainedSong();
  PlayUntilNotesSound({0});
  ASSERT_EQ(TaktorPause(kClient), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_PAUSED);
  // A pause sends less than a stop: volume 0 on each channel, plus note-offs where notes sound,
  // and no controller, pressure or bend resets. That makes 16 * 3 + 5 + 3 = 56 bytes.
  std::vector<uint8_t> silence;
  for (int ch = 0; ch < 16; ++ch) {
    silence.insert(silence.end(), {static_cast<uint8_t>(0xB0 | ch), 0x07, 0x00});
    if (ch == 0) {
      silence.insert(silence.end(), {0x90, 0x3C, 0x00, 0x3C, 0x00});
    } else if (ch == 3) {
      silence.insert(silence.end(), {0x93, 0x43, 0x00});
    }
  }
  EXPECT_EQ(LastMessage(0), silence);

  // While paused the timer runs idle: nothing is sent and no time is counted.
  const size_t sent = midi_.Messages().size();
  const uint32_t elapsed = g_engine.elapsedMs.load();
  const uint32_t ticks = g_engine.playedTicks.load();
  time_.Advance(500);
  EXPECT_EQ(midi_.Messages().size(), sent);
  EXPECT_EQ(g_engine.elapsedMs.load(), elapsed);
  EXPECT_EQ(time_.ActiveEvents(), 1u);

  ASSERT_EQ(Play({1}), 0);  // the port list of a resume is not used
  // The pause set each channel's volume to 0, so the resume has to restore them: 90 on channel 3,
  // where the song set it, and 127 on channels where the song set none.
  std::vector<uint8_t> volumes(16, 127);
  volumes[3] = 90;
  EXPECT_EQ(LastMessage(0), ResetBytes::Volumes(volumes));
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  EXPECT_EQ(midi_.OpenCount(0), 1);
  EXPECT_EQ(midi_.OpenCount(1), 0);
  time_.Advance(100);
  EXPECT_GT(g_engine.playedTicks.load(), ticks);
  // Only the 100 ms after the resume may be added; had the 500 ms pause counted, the difference
  // would be near 600.
  EXPECT_LE(g_engine.elapsedMs.load(), elapsed + 100) << "the pause did not count";
}

// Nothing playing, the timer is not called until something is asked of it: a pause, and a song
// that played to its end (its timer still there), cost no periodic wake-ups; a resume wakes it
// at once and the sleep does not count as played time.
TEST_F(PlayControlTest, TheTimerSleepsWhileNothingPlays) {
  time_.FollowWakeRequests();
  LoadSustainedSong();
  PlayUntilNotesSound({0});
  ASSERT_EQ(TaktorPause(kClient), 0);
  time_.Advance(2 * Interval());  // the call the pause asked for
  const uint64_t callsPaused = time_.Calls();
  const uint32_t elapsed = g_engine.elapsedMs.load();
  const uint32_t ticks = g_engine.playedTicks.load();
  time_.Advance(10000);
  EXPECT_EQ(time_.Calls(), callsPaused) << "woken while paused";
  EXPECT_EQ(time_.ActiveEvents(), 1u);

  ASSERT_EQ(Play({0}), 0);
  time_.Advance(100);
  EXPECT_GT(time_.Calls(), callsPaused) << "the resume woke the timer";
  EXPECT_GT(g_engine.playedTicks.load(), ticks);
  EXPECT_LE(g_engine.elapsedMs.load(), elapsed + 100) << "the sleep counted as played";
  // The time is read when a call comes, at least every 40 ms while playing.
  EXPECT_GE(g_engine.elapsedMs.load(), elapsed + 50);

  // Played to its end, the song's timer stays and sleeps.
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 20000));
  time_.Advance(100);  // the calls the last records asked for
  const uint64_t callsEnded = time_.Calls();
  time_.Advance(10000);
  EXPECT_EQ(time_.Calls(), callsEnded) << "woken after the song's end";
  ASSERT_EQ(TaktorStop(kClient, 1), 0);
}

// The pass of an endless loop is the one heard, not the one the interpreter has written ahead.
TEST_F(PlayControlTest, TheEndlessLoopsPassIsTheOneHeard) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);  // 96 ticks of 10.4 ms: a pass of a second
  song.Track(0).Channel(0).Events(
      {LoopStart(), Note(60, 48, 40, 100), Note(62, 48, 40, 100), LoopEnd(0)});
  song.Track(1).Channel(1).Events({Note(72, 200, 40, 100)});
  ASSERT_EQ(Load(song), 0);
  uint16_t pass = 0xFFFF;
  ASSERT_EQ(TaktorGetWord(kClient, PROP_LOOP_PASS, &pass), 0);
  EXPECT_EQ(pass, 0) << "stopped";
  ASSERT_EQ(Play({0}), 0);
  struct Step {
    uint32_t ticks;  // played
    uint16_t pass;
  };
  for (const Step step : {Step{50, 0}, Step{150, 2}, Step{250, 3}, Step{1000, 11}}) {
    SCOPED_TRACE(step.ticks);
    ASSERT_TRUE(AdvanceUntil([&] { return g_engine.playedTicks.load() >= step.ticks; }));
    ASSERT_EQ(TaktorGetWord(kClient, PROP_LOOP_PASS, &pass), 0);
    EXPECT_EQ(pass, step.pass);
  }
  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  ASSERT_EQ(TaktorGetWord(kClient, PROP_LOOP_PASS, &pass), 0);
  EXPECT_EQ(pass, 0);
}

TEST_F(PlayControlTest, PlayWhilePlayingStopsAndStartsAfreshWithAPreRoll) {
  LoadSustainedSong();
  PlayUntilNotesSound({0});
  midi_.ClearMessages();
  ASSERT_EQ(Play({0}), 0);
  // The stop's release messages went out on the old opening, then the device was opened anew.
  const auto messages = MessagesFor(0);
  ASSERT_EQ(messages.size(), 1u);
  // A channel group without note-offs is 41 bytes, so sixteen make 656. The two releases of key 60
  // add 5 and the one of key 67 adds 3, giving 664.
  EXPECT_EQ(messages[0].bytes.size(), ResetBytes::AllChannelGroups(0, false).size() + 5 + 3);
  EXPECT_EQ(midi_.CloseCount(0), 1);
  EXPECT_EQ(midi_.OpenCount(0), 2);
  EXPECT_EQ(g_engine.preRollDone, 0);
  EXPECT_EQ(g_engine.playedTicks.load(), 0u);
  EXPECT_EQ(time_.ActiveEvents(), 1u);
  time_.Advance(2 * Interval());
  EXPECT_EQ(LastMessage(0), ResetBytes::AllChannelGroups(0, false));
  // The second Play overwrote playStartMs_, so FirstPassMs() counts from the restart.
  EXPECT_EQ(MessagesFor(0).back().timeMs, FirstPassMs());
}

TEST_F(PlayControlTest, PlayAfterTheSongEndedStartsAfresh) {
  SongBuilder song;
  song.Track(0).Channel(0).Events({Note(60, 12, 6, 100)});
  ASSERT_EQ(Load(song), 0);
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
  // A song that ends by itself leaves its timer and device in place, so this play has to end the
  // old timer and reopen the device without a stop call in between.
  ASSERT_EQ(Play({0}), 0);
  EXPECT_EQ(midi_.OpenCount(0), 2);
  EXPECT_EQ(time_.ActiveEvents(), 1u) << "the finished song's timer was ended";
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 2u);
}

TEST_F(PlayControlTest, ADeviceThatFailsToOpenLeavesNothingOpen) {
  struct Case {
    const char* name;
    std::vector<int16_t> ports;
    int32_t failing;
    uint16_t error;
  };
  const Case cases[] = {{"port A", {0, 1}, 0, platform::MMSYSERR_ALLOCATED},
                        {"port B", {0, 1}, 1, platform::MMSYSERR_NODRIVER},
                        {"the mapper", {-1, 2}, -1, platform::MMSYSERR_BADDEVICEID}};
  LoadSustainedSong();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    midi_.FailOpen(c.failing, c.error);
    EXPECT_EQ(Play(c.ports), static_cast<int16_t>(c.error));
    // When port B fails, port A is already open and must be closed again. Opens are compared with
    // closes, not with fixed numbers, because the counts run on from case to case. The loop starts
    // at -1 to include the mapper.
    for (int32_t d = -1; d < kDeviceCount; ++d) {
      EXPECT_FALSE(midi_.IsOpen(d)) << d;
      EXPECT_EQ(midi_.OpenCount(d), midi_.CloseCount(d)) << d;
    }
    EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
    EXPECT_EQ(time_.ActiveEvents(), 0u);
    EXPECT_EQ(g_engine.midiOutHandle[0], 0);
    // Error 0 lifts the failure, so that the next case meets only its own.
    midi_.FailOpen(c.failing, 0);
  }
  EXPECT_EQ(Play({0, 1}), 0) << "the devices open again once they can";
}

TEST_F(PlayControlTest, OneDeviceServesBothPortsAndIsOpenedOnce) {
  SongBuilder song;
  song.Track(0).Channel(0x00).Events({Note(60, 48, 24, 100)});
  song.Track(1).Channel(0x10).Events({Note(64, 48, 24, 100)});
  ASSERT_EQ(Load(song), 0);
  // The rounds use devices 3 and 2, so each device's open and close counts start from zero. A list
  // with one entry must behave like the same device given twice.
  for (const std::vector<int16_t>& ports : {std::vector<int16_t>{3, 3}, {2}}) {
    SCOPED_TRACE(ports.size());
    midi_.ClearMessages();
    ASSERT_EQ(Play(ports), 0);
    EXPECT_EQ(midi_.OpenCount(ports[0]), 1);
    EXPECT_EQ(g_engine.midiOutHandle[1], g_engine.midiOutHandle[0]);
    ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
    // Both ports' notes reach the device, the pre-roll only once.
    const auto messages = MessagesFor(ports[0]);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].bytes, ResetBytes::AllChannelGroups(0, false));
    EXPECT_EQ(messages[1].bytes, ResetBytes::Volumes(127));
    int on = 0;
    for (const NoteEvent& n : NoteEvents(messages)) {
      on += n.on ? 1 : 0;
    }
    EXPECT_EQ(on, 2);
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
    // Both ports hold the same handle, so a stop that closed each port separately would close the
    // device twice.
    EXPECT_EQ(midi_.CloseCount(ports[0]), 1);
  }
}

// Stopped before any play, or after the song played to its end (its timer and devices are still
// there): a pause only changes the state, and the next play starts the song afresh.
TEST_F(PlayControlTest, PauseWhileStoppedOnlyChangesTheState) {
  for (const bool afterSongEnd : {false, true}) {
    SCOPED_TRACE(afterSongEnd ? "after the song ended" : "before any play");
    midi_.ClearMessages();
    notify_.Clear();
    SongBuilder song;
    song.Track(0).Channel(0).Events({Note(60, 12, 6, 100)});
    ASSERT_EQ(Load(song), 0);
    // Open counts survive ClearMessages. The first round leaves the count at 1, and the second
    // opens the device twice more, before and after the pause, to reach 3.
    const int opensBefore = midi_.OpenCount(0);
    if (afterSongEnd) {
      ASSERT_EQ(Play({0}), 0);
      ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
      ASSERT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
    }
    const size_t sent = midi_.Messages().size();
    ASSERT_EQ(TaktorPause(kClient), 0);
    EXPECT_EQ(TaktorStatus(kClient), PLAY_PAUSED);
    EXPECT_EQ(midi_.Messages().size(), sent) << "a pause while stopped sends nothing";
    // The next play opens the device again and plays the whole song once more.
    ASSERT_EQ(Play({0}), 0);
    EXPECT_EQ(midi_.OpenCount(0), opensBefore + (afterSongEnd ? 2 : 1));
    EXPECT_EQ(time_.ActiveEvents(), 1u);
    time_.Advance(2 * Interval());
    // The full channel groups tell a fresh start from a resume, which would send only the volumes.
    EXPECT_EQ(LastMessage(0), ResetBytes::AllChannelGroups(0, false)) << "a fresh pre-roll";
    EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
    const size_t beforeSong = midi_.Messages().size();
    ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
    EXPECT_EQ(notify_.Count(ENGINE_SONG_END), afterSongEnd ? 2u : 1u);
    int noteOns = 0;
    for (const NoteEvent& n : NoteEvents(MessagesFor(0))) {
      noteOns += n.on ? 1 : 0;
    }
    // The log was not cleared after the first playing, so in the second round its note-on is
    // counted as well.
    EXPECT_EQ(noteOns, afterSongEnd ? 2 : 1) << "the song played again";
    EXPECT_GT(midi_.Messages().size(), beforeSong);
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
  }
}

TEST_F(PlayControlTest, StopWhilePausedDeliversNothingMore) {
  LoadSustainedSong();
  PlayUntilNotesSound({0});
  ASSERT_EQ(TaktorPause(kClient), 0);
  ASSERT_EQ(TaktorStop(kClient, 0), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED) << "stopped without waiting";
  const size_t sent = midi_.Messages().size();
  const uint32_t elapsed = g_engine.elapsedMs.load();
  time_.Advance(500);
  EXPECT_EQ(midi_.Messages().size(), sent);
  EXPECT_EQ(g_engine.elapsedMs.load(), elapsed);
  // Starting from 1 proves that the call really writes the 0.
  uint32_t shown = 1;
  ASSERT_EQ(TaktorGetLong(kClient, PROP_ELAPSED_MS, &shown), 0);
  EXPECT_EQ(shown, 0u) << "no elapsed time once stopped";
}

TEST_F(PlayControlTest, ATimerThatCannotStartReleasesThePeriod) {
  LoadSustainedSong();
  // The timer period is taken before the timer event is set, so a failure here must give the
  // period back. The device was opened earlier still and stays open until the stop below.
  time_.FailNextSetEvent();
  EXPECT_EQ(Play({0}), ERR_TIMER);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_TRUE(time_.ActivePeriods().empty());
  EXPECT_EQ(g_engine.timerPeriodActive, 0);
  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  EXPECT_FALSE(midi_.IsOpen(0)) << "the devices close at the next stop";
}

TEST_F(PlayControlTest, TheTimerPeriodIsHeldWhilePlayingAndReleasedByEveryStop) {
  LoadSustainedSong();
  ASSERT_EQ(Play({0}), 0);
  EXPECT_EQ(time_.ActivePeriods(), std::vector<uint16_t>{Interval()});
  EXPECT_EQ(time_.LastInterval(), Interval());
  ASSERT_EQ(Play({0}), 0);  // restart: released and taken again, never twice
  // The list would hold two entries if the restart took the period again without releasing the
  // first.
  EXPECT_EQ(time_.ActivePeriods().size(), 1u);
  LoadSustainedSong();  // a load stops playback
  EXPECT_TRUE(time_.ActivePeriods().empty());
  ASSERT_EQ(Play({0}), 0);
  // Closing the client while the song plays must do the work of a stop as well: end the timer
  // event, release the period and close the device.
  ASSERT_EQ(TaktorClose(kClient), 0);
  EXPECT_TRUE(time_.ActivePeriods().empty());
  EXPECT_EQ(time_.ActiveEvents(), 0u);
  EXPECT_FALSE(midi_.IsOpen(0));
}

}  // namespace
}  // namespace taktor::test
