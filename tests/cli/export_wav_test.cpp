// `taktor-cli export ... -o OUT.wav`: a correct WAV header, the song's length plus its decay,
// and sound where the notes are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli/wav_reader.h"
#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Renders two small songs to WAV files through the command line and judges the results by their
// bytes. Each test builds a song, exports it with a fresh folder as configuration directory, and
// requires exit status 0 before it opens the output. ReadWav then checks the header and returns
// the samples, and Peak finds the loudest one in a time window. Both songs are rendered with this
// SoundFont, so the loudness limits depend on it.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

int Peak(const Wav& w, double fromS, double toS) {
  size_t from = std::min(w.samples.size(), size_t(fromS * w.rate) * w.channels);
  size_t to = std::min(w.samples.size(), size_t(toS * w.rate) * w.channels);
  int peak = 0;
  for (size_t i = from; i < to; ++i) {
    peak = std::max(peak, std::abs(int(w.samples[i])));
  }
  return peak;
}

TEST(CliExportWav, RendersTheSongWithItsDecayIntoACorrectFile) {
  // Tempo 120, timebase 48: one quarter is 0.5 s. Silence for two seconds, then one second of
  // a chord on port A and a note on port B.
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  // The 192 ticks are four quarters, or 2 s. Step 0 lets keys 60 and 64 start together with 67,
  // whose step of 96 ends the track at 3 s.
  song.Track(0).Events(
      {Cmd(0x80, 192), Note(60, 0, 96, 110), Note(64, 0, 96, 110), Note(67, 96, 96, 110)});
  song.Track(1).Channel(0x10).Events({Cmd(0x80, 192), Note(72, 96, 96, 110)});
  std::string folder = FreshFolder("wav-song");
  std::string out = folder + "/song.wav";
  CliRun run = RunCli({"export", song.WriteTemp("wav-song"), "-o", out, "--soundfont", kSoundFont},
                      {{"TAKTOR_CONFIG_DIR", folder}});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  Wav w = ReadWav(out);
  EXPECT_EQ(w.rate, 44100u);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.bits, 16);
  double seconds = double(w.samples.size()) / w.channels / w.rate;
  EXPECT_GE(seconds, 3.0) << "the song lasts three seconds";
  EXPECT_LE(seconds, 3.0 + 6.0) << "the decay is bounded";
  EXPECT_LT(Peak(w, 0.0, 1.9), 64) << "nothing sounds before the first note";
  EXPECT_GT(Peak(w, 2.05, 2.9), 1000) << "the chord sounds";
}

TEST(CliExportWav, FadesOutBeforeACut) {
  SongBuilder song;
  song.Timebase(48).Tempo(60);
  // An organ (program 20) holds its notes at full strength; a new key every second.
  std::vector<Event> events = {Cmd(0xEC, 0, 19)};
  for (int i = 0; i < 10; ++i) {
    events.push_back(Note(static_cast<uint8_t>(60 + i), 48, 255, 120));
  }
  song.Track(0).Events(events);
  std::string folder = FreshFolder("wav-fade");
  std::string out = folder + "/fade.wav";
  CliRun run = RunCli({"export", song.WriteTemp("wav-fade"), "-o", out, "--soundfont", kSoundFont,
                       "--max-minutes", "0.05", "--fade", "1"},
                      {{"TAKTOR_CONFIG_DIR", folder}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Wav w = ReadWav(out);
  double seconds = double(w.samples.size()) / w.channels / w.rate;
  EXPECT_NEAR(seconds, 3.0, 0.05) << "a faded cut ends at the cut";
  int full = Peak(w, 1.0, 1.9);
  EXPECT_GT(full, 1000);
  EXPECT_LT(Peak(w, 2.9, 3.0), full / 5) << "the last tenth of a second is faded";
}

// A song that ends on its own before the cut keeps its last seconds as they are.
TEST(CliExportWav, ASongThatEndsBeforeTheCutIsNotFaded) {
  SongBuilder song;
  song.Timebase(48).Tempo(60);
  // An organ holds each note at full strength: seconds 0-1, 1-2 and 2-2.5.
  song.Track(0).Events(
      {Cmd(0xEC, 0, 19), Note(60, 48, 48, 120), Note(62, 48, 48, 120), Note(64, 24, 24, 120)});
  const std::string folder = FreshFolder("wav-no-fade");
  const std::string out = folder + "/plain.wav";
  const CliRun run = RunCli({"export", song.WriteTemp("wav-no-fade"), "-o", out, "--soundfont",
                             kSoundFont, "--max-minutes", "0.05", "--fade", "1"},
                            {{"TAKTOR_CONFIG_DIR", folder}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("cut at"), std::string::npos) << run.err;
  const Wav w = ReadWav(out);
  const int full = Peak(w, 1.2, 1.45);
  EXPECT_GT(full, 1000);
  EXPECT_GT(Peak(w, 2.2, 2.45), full * 9 / 10) << "the last note, inside the fade's second";
}

// Without --fade a cut by --max-minutes fades too, over the default 8 seconds.
TEST(CliExportWav, ACutFadesOverEightSecondsByDefault) {
  SongBuilder song;
  song.Timebase(48).Tempo(60);
  std::vector<Event> events = {Cmd(0xEC, 0, 19)};  // an organ holds its notes at full strength
  for (int i = 0; i < 20; ++i) {
    events.push_back(Note(static_cast<uint8_t>(60 + i % 12), 48, 255, 120));
  }
  song.Track(0).Events(events);
  const std::string folder = FreshFolder("wav-cut-fade");
  const std::string out = folder + "/cut.wav";
  const CliRun run = RunCli({"export", song.WriteTemp("wav-cut-fade"), "-o", out, "--soundfont",
                             kSoundFont, "--max-minutes", "0.2"},
                            {{"TAKTOR_CONFIG_DIR", folder}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Wav w = ReadWav(out);
  EXPECT_NEAR(double(w.samples.size()) / w.channels / w.rate, 12.0, 0.05) << "ends at the cut";
  const int full = Peak(w, 2.5, 3.9);
  EXPECT_GT(full, 1000);
  EXPECT_LT(Peak(w, 7.5, 8.5), full * 3 / 4) << "half way through the fade";
  EXPECT_LT(Peak(w, 11.9, 12.0), full / 5) << "the end is faded";
}

// --rate sets the file's sample rate and --gain the level; the song lasts as long at every rate.
TEST(CliExportWav, RateAndGainShapeTheFile) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Events({Note(60, 96, 96, 90)});  // one second
  const std::string path = song.WriteTemp("wav-rate");
  const std::string folder = FreshFolder("wav-rate");
  struct Case {
    std::vector<std::string> options;
    uint32_t rate;
    double gainDb;
  };
  const Case cases[] = {
      {{}, 44100, 0},
      {{"--rate", "48000"}, 48000, 0},
      {{"--rate", "96000"}, 96000, 0},
      {{"--gain", "-12"}, 44100, -12},
      {{"--gain=+6", "--rate", "48000"}, 48000, 6},
  };
  const int plainPeak = [&] {
    std::vector<std::string> args = {"export",      path,      "-o", folder + "/plain.wav",
                                     "--soundfont", kSoundFont};
    EXPECT_EQ(RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}}).exitCode, 0);
    return Peak(ReadWav(folder + "/plain.wav"), 0, 1.0);
  }();
  ASSERT_GT(plainPeak, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = {"export",      path,      "-o", folder + "/out.wav",
                                     "--soundfont", kSoundFont};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Wav w = ReadWav(folder + "/out.wav");
    EXPECT_EQ(w.rate, c.rate);
    const double seconds = double(w.samples.size()) / w.channels / w.rate;
    EXPECT_GE(seconds, 1.0);
    EXPECT_LE(seconds, 1.0 + 6.0);
    const double ratio = Peak(w, 0, 1.0) / double(plainPeak);
    EXPECT_NEAR(20 * std::log10(ratio), c.gainDb, 1.0);
  }
}

// A SoundFont asked for that does not exist is warned of, and the system's is used, as in play.
TEST(CliExportWav, AMissingSoundFontIsWarnedOfAndTheDefaultPlays) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 20, 100)});
  const std::string path = song.WriteTemp("wav-missing-font");
  const std::string folder = FreshFolder("wav-missing-font");
  const std::string missing = folder + "/none.sf2";
  const struct {
    const char* how;
    std::vector<std::string> options;
    EnvList env;
  } cases[] = {
      {"--soundfont", {"--soundfont", missing}, {{"TAKTOR_CONFIG_DIR", folder}}},
      {"TAKTOR_SOUNDFONT", {}, {{"TAKTOR_CONFIG_DIR", folder}, {"TAKTOR_SOUNDFONT", missing}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> args = {"export", path, "-o", folder + "/out.wav"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, c.env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: SoundFont " + missing + " does not exist; using /"),
              std::string::npos)
        << run.err;
    EXPECT_GT(Peak(ReadWav(folder + "/out.wav"), 0, 0.5), 1000);
  }
}

}  // namespace
}  // namespace taktor::test
