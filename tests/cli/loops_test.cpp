// Songs that loop for ever: --loops ends them after that many passes (a queue goes on to its next
// song), --fade brings them down at the end, and info and play say that they loop and give the
// length of one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// One pass of 0.4 s (two quarter notes at 300 beats a minute), repeated for ever.
std::string EndlessSong() {
  SongBuilder song;
  // At tempo 250 a quarter note of 48 ticks lasts 60 / 250 = 0.24 s, so one pass takes 0.48 s.
  song.Title("Endless").Timebase(48).Tempo(250);
  // A loop end with count 0 sets no number of passes, so the song has no end of its own.
  song.Track(0).Events({LoopStart(), Note(60, 48, 40, 100), Note(62, 48, 40, 100), LoopEnd(0)});
  return song.WriteTemp("loops-endless");
}

// Key 72 does not occur in the endless song, so a recording of both can be counted song by song.
std::string PlainSong() {
  SongBuilder song;
  song.Title("Plain").Timebase(48).Tempo(250);
  song.Track(0).Events({Note(72, 48, 40, 100)});
  return song.WriteTemp("loops-plain");
}

// Counts over all tracks and channels. Meta events are ruled out before the status byte is looked
// at, and a note-on with velocity 0 is left out because in MIDI it ends a note.
int NoteOns(const SmfFile& smf, uint8_t key) {
  int n = 0;
  for (const auto& track : smf.tracks) {
    n += static_cast<int>(std::count_if(track.begin(), track.end(), [key](const SmfEvent& e) {
      return !e.meta && (e.message[0] & 0xF0) == 0x90 && e.message[1] == key && e.message[2] != 0;
    }));
  }
  return n;
}

TEST(CliLoops, AQueueOfALoopingSongAndAPlainOnePlaysBothAndEnds) {
  const std::string dir = FreshFolder("loops-queue");
  const std::string recording = dir + "/recording.mid";
  // Both songs are listed by the paths that WriteTemp returned, the looping one first: the plain
  // song can play only if the pass limit ends the one before it.
  std::ofstream(dir + "/list.rcq") << "*Taktor:Loops\r\n"
                                   << EndlessSong() << "\r\n"
                                   << PlainSong() << "\r\n";
  const CliRun run = RunCli(
      {"play", "--port-a", "MIDI Recorder", "--loops", "2", "--fade", "0", dir + "/list.rcq"},
      {{"TAKTOR_CONFIG_DIR", dir}, {"TAKTOR_RECORD_OUT", recording}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Playing Endless"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Playing Plain"), std::string::npos) << run.out;
  SmfFile smf;
  std::string error;
  ASSERT_TRUE(ReadSmfFile(recording, &smf, &error)) << error;
  // Two passes sound each key of the loop twice. The plain song still plays once, so the limit
  // does not repeat songs without a loop.
  EXPECT_EQ(NoteOns(smf, 60), 2);
  EXPECT_EQ(NoteOns(smf, 62), 2);
  EXPECT_EQ(NoteOns(smf, 72), 1);
}

TEST(CliLoops, ExportEndsAfterThePassesAndFadesTheVolumes) {
  const std::string dir = FreshFolder("loops-export");
  const std::string song = EndlessSong();
  struct Case {
    std::vector<std::string> options;
    int passes;
    bool faded;
  };
  const Case cases[] = {
      {{}, 2, true},  // two passes, faded by default
      {{"--loops", "3", "--fade", "0"}, 3, false},
      {{"--loops", "5", "--fade", "1"}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    // Each case writes the same output file. The exit status is asserted before reading, so a
    // failed export cannot be judged by the previous case's result.
    std::vector<std::string> args = {"export", song, "-o", dir + "/out.mid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", dir}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("cut at"), std::string::npos) << "ended by the passes, not the cut";
    SmfFile smf;
    std::string error;
    ASSERT_TRUE(ReadSmfFile(dir + "/out.mid", &smf, &error)) << error;
    EXPECT_EQ(NoteOns(smf, 60), c.passes);
    // Starts at the highest MIDI value, so 127 at the end means that no lower volume was found.
    // Only controller 7 on the first channel is looked at.
    int lowest = 127;
    for (const auto& track : smf.tracks) {
      for (const SmfEvent& e : track) {
        if (!e.meta && e.message[0] == 0xB0 && e.message[1] == 7) {
          lowest = std::min<int>(lowest, e.message[2]);
        }
      }
    }
    if (c.faded) {
      EXPECT_LT(lowest, 30) << "the volume falls towards silence";
    } else {
      EXPECT_EQ(lowest, 127) << "no volume message without a fade";
    }
  }
}

// In the exported file the fade ends where the output ends, at the end of the last pass or at a
// cut by --max-minutes, and begins --fade seconds before it (at the start when the output is
// shorter), however many passes that takes; from there the volume only falls. A pass lasts two
// seconds: four quarter notes at 120 beats a minute; the plain song is one pass and a note.
TEST(CliLoops, ExportedFadeStartsItsSecondsBeforeTheEndAndFalls) {
  const std::string dir = FreshFolder("loops-fade-timing");
  const auto build = [](bool endless) {
    SongBuilder builder;
    builder.Title("Fade").Timebase(48).Tempo(120);
    std::vector<Event> events = {ControlChange(7, 90)};
    if (endless) {
      events.push_back(LoopStart());
    }
    for (uint8_t key : {60, 62, 64, 65}) {
      events.push_back(Note(key, 48, 40, 100));
    }
    events.push_back(endless ? LoopEnd(0) : Note(67, 48, 40, 100));
    builder.Track(0).Events(events);
    return builder.WriteTemp(endless ? "loops-fade-endless" : "loops-fade-plain");
  };
  const std::string endless = build(true);
  const std::string plain = build(false);
  struct Case {
    const char* name;
    const std::string& song;
    std::vector<std::string> options;
    double endSeconds;   // the end of the last pass or the cut, from the first note
    double fadeSeconds;  // 0: nothing fades
  };
  const Case cases[] = {
      {"one pass, no fade", endless, {"--loops", "1", "--fade", "0"}, 2, 0},
      {"one pass", endless, {"--loops", "1", "--fade", "1"}, 2, 1},
      {"a fade longer than the output", endless, {"--loops", "1", "--fade", "3"}, 2, 3},
      {"two passes, no fade", endless, {"--loops", "2", "--fade", "0"}, 4, 0},
      {"two passes", endless, {"--loops", "2", "--fade", "1"}, 4, 1},
      {"a fade longer than a pass", endless, {"--loops", "2", "--fade", "3"}, 4, 3},
      {"a fade longer than two passes", endless, {"--loops", "3", "--fade", "5"}, 6, 5},
      {"a cut", endless, {"--loops", "0", "--max-minutes", "0.05", "--fade", "1"}, 3, 1},
      {"a cut, no fade", endless, {"--loops", "0", "--max-minutes", "0.05", "--fade", "0"}, 3, 0},
      {"a cut before the last pass",
       endless,
       {"--loops", "5", "--max-minutes", "0.05", "--fade", "2"},
       3,
       2},
      {"an end just before the cut", plain, {"--max-minutes", "0.05", "--fade", "1"}, 2.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"export", c.song, "-o", dir + "/out.mid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", dir}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SmfFile smf;
    std::string error;
    ASSERT_TRUE(ReadSmfFile(dir + "/out.mid", &smf, &error)) << error;
    // Channel 1's volumes in the song's track (the one with the notes), in the file's order.
    std::vector<SmfEvent> volumes;
    uint32_t firstNote = UINT32_MAX;
    for (const auto& track : smf.tracks) {
      std::vector<SmfEvent> trackVolumes;
      bool notes = false;
      for (const SmfEvent& e : track) {
        if (e.meta) {
          continue;
        }
        if (e.message[0] == 0xB0 && e.message[1] == 7) {
          trackVolumes.push_back(e);
        }
        if ((e.message[0] & 0xF0) == 0x90 && e.message[2] != 0) {
          firstNote = std::min(firstNote, e.tick);
          notes = true;
        }
      }
      if (notes) {
        volumes = trackVolumes;
      }
    }
    ASSERT_NE(firstNote, UINT32_MAX);
    const auto fadeStart = std::find_if(volumes.begin(), volumes.end(),
                                        [](const SmfEvent& e) { return e.message[2] < 90; });
    const double perSecond = smf.division * 2.0;  // ticks a second at 120 beats a minute
    const double end = firstNote + perSecond * c.endSeconds;
    if (c.fadeSeconds == 0) {
      EXPECT_EQ(fadeStart, volumes.end()) << "nothing fades";
      continue;
    }
    ASSERT_GT(volumes.end() - fadeStart, 20) << "a gradual fade";
    // Within a twentieth of a second and the fade's 64th, the step it moves on by.
    EXPECT_NEAR(fadeStart->tick, std::max<double>(firstNote, end - perSecond * c.fadeSeconds),
                perSecond * (1.0 / 20 + c.fadeSeconds / 64.0))
        << "the first step down";
    EXPECT_NEAR(volumes.back().tick, end, perSecond / 20) << "the last step down";
    EXPECT_LE(volumes.back().message[2], 90 / 16);
    for (auto v = fadeStart + 1; v != volumes.end(); ++v) {
      ASSERT_LE(v->message[2], (v - 1)->message[2])
          << "at tick " << v->tick << ": the volume rises";
    }
  }
}

TEST(CliLoops, InfoSaysTheSongLoopsAndGivesOnePass) {
  const std::string dir = FreshFolder("loops-info");
  const CliRun run = RunCli({"info", EndlessSong(), PlainSong()}, {{"TAKTOR_CONFIG_DIR", dir}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A pass of 0.48 s is shown as 0:00 in minutes and seconds.
  EXPECT_NE(run.out.find("length:    0:00 (one pass; loops)"), std::string::npos) << run.out;
  // The search begins at the second song's title, past the "loops" printed for the first one.
  EXPECT_EQ(run.out.find("loops", run.out.find("Plain")), std::string::npos) << run.out;
}

}  // namespace
}  // namespace taktor::test
