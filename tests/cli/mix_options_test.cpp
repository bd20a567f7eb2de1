// taktor-cli's --mute, --solo, --mute-track and --transpose: the notes an export writes with
// them, and the lists and numbers they refuse.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// (port, channel 1-16, key) of a note-on.
using Struck = std::tuple<int, int, int>;

// Port A on A1 (track 1), A2 (tracks 2 and 3), channel 10 (track 4); port B on B2 (track 5).
// A1 also sends a controller.
std::string FiveTrackSong() {
  // The channel byte holds the port in bit 4 and the zero-based channel in the low four bits, so
  // 0x09 is A10 and 0x11 is B2. Tracks 2 and 3 share A2 so that muting a track can be told from
  // muting its channel. All keys differ, so each expected note points to one track.
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Channel(0x00).Events({ControlChange(7, 90), Note(60, 24, 12, 100)});
  song.Track(1).Channel(0x01).Events({Note(62, 24, 12, 100)});
  song.Track(2).Channel(0x01).Events({Note(64, 24, 12, 100)});
  song.Track(3).Channel(0x09).Events({Note(36, 24, 12, 100)});
  song.Track(4).Channel(0x11).Events({Note(67, 24, 12, 100)});
  return song.WriteTemp("cli-mix-five-tracks");
}

struct ExportCase {
  // Names the output folder and also the test instance, where googletest accepts letters, digits
  // and underscores.
  std::string name;
  std::vector<std::string> options;
  std::set<Struck> struck;
};

// googletest finds this by argument-dependent lookup and prints the case name in failures instead
// of the struct's raw bytes.
void PrintTo(const ExportCase& c, std::ostream* out) {
  *out << c.name;
}

class CliMixExport : public testing::TestWithParam<ExportCase> {};

TEST_P(CliMixExport, WritesTheNotesTheOptionsLeave) {
  const ExportCase& c = GetParam();
  const std::string folder = FreshFolder("mix-" + c.name);
  const std::string out = folder + "/out.mid";
  std::vector<std::string> args = {"export", FiveTrackSong(), "-o", out, "--merge-ports"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SmfFile file;
  std::string error;
  ASSERT_TRUE(ReadSmfFile(out, &file, &error)) << error;
  std::set<Struck> struck;
  int offs = 0;
  int controllers = 0;
  // Track 0 is skipped; with merged ports, track 1 is read as port A (0) and track 2 as port B
  // (1). A 0x91 status with key 67 in track 2 thus becomes {1, 2, 67}.
  for (size_t t = 1; t < file.tracks.size(); ++t) {
    for (const SmfEvent& e : file.tracks[t]) {
      // Meta events and two-byte messages drop out here, so the indexing below stays within the
      // message.
      if (e.message.size() != 3) {
        continue;
      }
      const int kind = e.message[0] & 0xF0;
      const int port = static_cast<int>(t) - 1;
      // A note-on with velocity 0 is a note-off in MIDI, so it falls through to the next branch.
      if (kind == 0x90 && e.message[2] != 0) {
        struck.insert({port, (e.message[0] & 0x0F) + 1, e.message[1]});
      } else if (kind == 0x80 || kind == 0x90) {
        ++offs;
      } else if (kind == 0xB0 && e.message[1] == 7 && e.message[2] == 90) {
        ++controllers;
      }
    }
  }
  EXPECT_EQ(struck, c.struck);
  // The set hides a note written twice, but its second note-off would still raise this count.
  EXPECT_EQ(offs, static_cast<int>(c.struck.size())) << "every note struck ends, no other";
  EXPECT_EQ(controllers, 1) << "a muted channel keeps its controllers";
}

// "2,5" removes keys 62 and 67 yet leaves 64, which shares channel A2 with 62. A repeated --mute
// adds to the earlier list.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliMixExport,
    testing::Values(
        ExportCase{"SoloA2", {"--solo", "A2"}, {{0, 2, 62}, {0, 2, 64}}},
        ExportCase{"SoloTwoChannelsOnBothPorts", {"--solo", "a1,B2"}, {{0, 1, 60}, {1, 2, 67}}},
        ExportCase{"MuteChannels", {"--mute", "A1", "--mute", "A10,B2"}, {{0, 2, 62}, {0, 2, 64}}},
        ExportCase{"MuteTrack", {"--mute-track", "2,5"}, {{0, 1, 60}, {0, 2, 64}, {0, 10, 36}}},
        ExportCase{"TransposeSparesChannel10",
                   {"--transpose", "+12"},
                   {{0, 1, 72}, {0, 2, 74}, {0, 2, 76}, {0, 10, 36}, {1, 2, 79}}},
        ExportCase{"TransposeDownWithSolo", {"--transpose", "-24", "--solo", "A1"}, {{0, 1, 36}}}),
    [](const testing::TestParamInfo<ExportCase>& param) { return param.param.name; });

TEST(CliMixOptions, RefusesListsAndNumbersOutOfRange) {
  const std::string song = FiveTrackSong();
  // The numbers sit just past the limits: -24 is accepted above, -25 refused here.
  const std::vector<std::vector<std::string>> refused = {
      {"--solo", "C1"},      {"--mute", "A17"},      {"--mute", "A0"},       {"--mute", "A"},
      {"--mute", "A1,,A2"},  {"--mute", "A+1"},      {"--mute-track", "37"}, {"--mute-track", "0"},
      {"--transpose", "25"}, {"--transpose", "-25"}, {"--transpose", "two"},
  };
  for (const std::vector<std::string>& options : refused) {
    const std::string folder = FreshFolder("mix-refused");
    std::vector<std::string> args = {"export", song, "-o", folder + "/out.mid"};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
    EXPECT_EQ(run.exitCode, 2) << options[0] << " " << options[1];
    // Exit code 2 alone could come from another complaint; the message must name the option under
    // test.
    EXPECT_NE(run.err.find(options[0] + " wants"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace taktor::test
