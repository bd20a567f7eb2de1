// Songs that loop for ever: --loops ends them after that many passes (a queue goes on to its next
// song), --fade brings them down at the end, and info and play say that they loop and give the
// length of one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// One pass of 0.4 s (two quarter notes at 300 beats a minute), repeated for ever.
std::string EndlessSong() {
  SongBuilder song;
  song.Title("Endless").Timebase(48).Tempo(250);
  song.Track(0).Events({LoopStart(), Note(60, 48, 40, 100), Note(62, 48, 40, 100), LoopEnd(0)});
  return song.WriteTemp("loops-endless");
}

std::string PlainSong() {
  SongBuilder song;
  song.Title("Plain").Timebase(48).Tempo(250);
  song.Track(0).Events({Note(72, 48, 40, 100)});
  return song.WriteTemp("loops-plain");
}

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
    std::vector<std::string> args = {"export", song, "-o", dir + "/out.mid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", dir}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("cut at"), std::string::npos) << "ended by the passes, not the cut";
    SmfFile smf;
    std::string error;
    ASSERT_TRUE(ReadSmfFile(dir + "/out.mid", &smf, &error)) << error;
    EXPECT_EQ(NoteOns(smf, 60), c.passes);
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

// In the exported file the fade of one pass or of several ends at the end of the last pass, the
// cut, and begins --fade seconds before it: a pass of two seconds, four quarter notes at 120
// beats a minute.
TEST(CliLoops, ExportedFadeStartsItsSecondsBeforeTheCutAndEndsAtIt) {
  const std::string dir = FreshFolder("loops-fade-timing");
  SongBuilder builder;
  builder.Title("Fade").Timebase(48).Tempo(120);
  std::vector<Event> events = {ControlChange(7, 90), LoopStart()};
  for (uint8_t key : {60, 62, 64, 65}) events.push_back(Note(key, 48, 40, 100));
  events.push_back(LoopEnd(0));
  builder.Track(0).Events(events);
  const std::string song = builder.WriteTemp("loops-fade-timing");
  struct Case {
    int passes;
    int seconds;
  };
  for (const Case c : {Case{1, 0}, Case{1, 1}, Case{2, 0}, Case{2, 1}}) {
    SCOPED_TRACE(testing::Message() << c.passes << " passes, fade " << c.seconds);
    const CliRun run = RunCli({"export", song, "-o", dir + "/out.mid", "--loops",
                               std::to_string(c.passes), "--fade", std::to_string(c.seconds)},
                              {{"TAKTOR_CONFIG_DIR", dir}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SmfFile smf;
    std::string error;
    ASSERT_TRUE(ReadSmfFile(dir + "/out.mid", &smf, &error)) << error;
    std::vector<SmfEvent> faded;  // volumes below the song's 90
    uint32_t firstNote = UINT32_MAX;
    for (const auto& track : smf.tracks) {
      for (const SmfEvent& e : track) {
        if (e.meta) continue;
        if (e.message[0] == 0xB0 && e.message[1] == 7 && e.message[2] < 90) faded.push_back(e);
        if ((e.message[0] & 0xF0) == 0x90 && e.message[2] != 0) {
          firstNote = std::min(firstNote, e.tick);
        }
      }
    }
    ASSERT_NE(firstNote, UINT32_MAX);
    if (c.seconds == 0) {
      EXPECT_TRUE(faded.empty()) << "no fade";
      continue;
    }
    ASSERT_GT(faded.size(), 20u) << "a gradual fade";
    std::sort(faded.begin(), faded.end(),
              [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    const double perSecond = smf.division * 2.0;  // ticks a second at 120 beats a minute
    const double cut = firstNote + 2 * perSecond * c.passes;
    EXPECT_NEAR(faded.front().tick, cut - perSecond * c.seconds, perSecond / 20)
        << "the first step down";
    EXPECT_NEAR(faded.back().tick, cut, perSecond / 20) << "the last step down";
    EXPECT_LE(faded.back().message[2], 90 / 16);
  }
}

TEST(CliLoops, InfoSaysTheSongLoopsAndGivesOnePass) {
  const std::string dir = FreshFolder("loops-info");
  const CliRun run = RunCli({"info", EndlessSong(), PlainSong()}, {{"TAKTOR_CONFIG_DIR", dir}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("length:    0:00 (one pass; loops)"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("loops", run.out.find("Plain")), std::string::npos) << run.out;
}

}  // namespace
}  // namespace taktor::test
