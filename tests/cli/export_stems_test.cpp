// `taktor-cli export SONG --stems DIR`: one audio file per channel that strikes notes, named after
// the channel and its instrument, which together sound as the mix.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/wav_reader.h"
#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Tempo 120, timebase 48. A1 the default piano, A2 a GS variation (bank 8, program 5), A10 drums,
// B2 a violin (program 41) set to a drum part by a GS exclusive; A4 sends only a controller.
std::string FourChannelSong() {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Channel(0x00).Events(
      {Note(60, 24, 20, 90), Note(64, 24, 20, 90), Note(67, 48, 40, 90)});
  song.Track(1).Channel(0x01).Events(
      {Cmd(0xE2, 0, 4, 8), Note(48, 48, 40, 80), Note(55, 48, 40, 80)});
  song.Track(2).Channel(0x09).Events(
      {Note(36, 24, 12, 100), Note(38, 24, 12, 100), Note(36, 24, 12, 100), Note(42, 24, 12, 100)});
  song.Track(3).Channel(0x03).Events({ControlChange(7, 100, 24)});
  song.Track(4).Channel(0x11).Events({Cmd(0xEC, 0, 40, 0), Cmd(0xDF, 0, 0x10, 0x42),
                                      Cmd(0xDD, 0, 0x40, 0x12), Cmd(0xDE, 0, 0x15, 0x01),
                                      Note(40, 48, 40, 90)});
  return song.WriteTemp("cli-stems-four-channels");
}

std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') {
        names.insert(entry->d_name);
      }
    }
    closedir(dir);
  }
  return names;
}

double Rms(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) {
    sum += x * x;
  }
  return v.empty() ? 0 : std::sqrt(sum / static_cast<double>(v.size()));
}

const std::set<std::string> kStems = {"A01-Acoustic-Grand-Piano.wav", "A02-Detuned-EP-1.wav",
                                      "A10-Drums.wav", "B02-Drums.wav"};

struct Sum {
  double differenceRms = -1;  // of the stems' sum less the mix
  double mixRms = 0;
};

// Exports the stems and the mix with `options`, and compares their sum with the mix.
Sum StemsAgainstMix(const std::string& song, const std::vector<std::string>& options) {
  const std::string folder = FreshFolder("stems");
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder}};
  std::vector<std::string> args = {"export",      song,       "--stems", folder + "/stems",
                                   "--soundfont", kSoundFont, "-j",      "2"};
  args.insert(args.end(), options.begin(), options.end());
  const CliRun stems = RunCli(args, env);
  EXPECT_EQ(stems.exitCode, 0) << stems.err;
  EXPECT_NE(stems.err.find("4 of 4 stems written"), std::string::npos) << stems.err;
  EXPECT_EQ(Files(folder + "/stems"), kStems);

  args = {"export", song, "-o", folder + "/mix.wav", "--soundfont", kSoundFont};
  args.insert(args.end(), options.begin(), options.end());
  const CliRun mixed = RunCli(args, env);
  EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
  const Wav mix = ReadWav(folder + "/mix.wav");
  if (mix.samples.empty()) {
    ADD_FAILURE() << "no mix";
    return {};
  }
  std::vector<double> difference(mix.samples.begin(), mix.samples.end());
  for (const std::string& name : kStems) {
    const Wav stem = ReadWav(folder + "/stems/" + name);
    EXPECT_EQ(stem.rate, mix.rate);
    EXPECT_EQ(stem.channels, mix.channels);
    double peak = 0;
    for (size_t i = 0; i < stem.samples.size(); ++i) {
      peak = std::max(peak, std::abs(double(stem.samples[i])));
      if (i < difference.size()) {
        difference[i] -= stem.samples[i];
      }
    }
    EXPECT_GT(peak, 500) << name << " sounds";
  }
  return {Rms(difference), Rms(std::vector<double>(mix.samples.begin(), mix.samples.end()))};
}

// Each stem is rounded to 16 bits on its own, and the synth does not add a drum part to other
// channels quite linearly: the sum differs from the mix by a few hundredths of its level. A stem
// that lost a channel's controllers, or sounded another channel's notes, differs by its whole
// level.
TEST(CliExportStems, WritesAFilePerPlayingChannelThatSumToTheMix) {
  const std::string song = FourChannelSong();
  const Sum unlimited = StemsAgainstMix(song, {"--no-limiter"});
  EXPECT_GE(unlimited.differenceRms, 0);
  EXPECT_LT(unlimited.differenceRms, unlimited.mixRms / 20);
  const Sum limited = StemsAgainstMix(song, {});
  EXPECT_GE(limited.differenceRms, 0);
  EXPECT_LT(limited.differenceRms, limited.mixRms / 20);
  ::testing::Test::RecordProperty("difference_rms_no_limiter",
                                  std::to_string(unlimited.differenceRms));
  ::testing::Test::RecordProperty("difference_rms_limiter", std::to_string(limited.differenceRms));
  ::testing::Test::RecordProperty("mix_rms", std::to_string(limited.mixRms));
}

TEST(CliExportStems, RefusesWhatDoesNotMakeStems) {
  const std::string song = FourChannelSong();
  const std::string folder = FreshFolder("stems-refused");
  const std::vector<std::vector<std::string>> refused = {
      {"--format", "mid"},       {"--solo", "A1"},  {"--mute", "A2"},
      {"-o", folder + "/x.wav"}, {"--merge-ports"},
  };
  for (const std::vector<std::string>& options : refused) {
    std::vector<std::string> args = {"export", song, "--stems", folder + "/stems"};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
    EXPECT_EQ(run.exitCode, 2) << options[0] << ": " << run.err;
  }
  EXPECT_TRUE(Files(folder + "/stems").empty());
}

}  // namespace
}  // namespace taktor::test
