// `taktor-cli export ... -o OUT.flac|OUT.ogg|OUT.opus`: the WAV render encoded by libsndfile,
// read back with it: the rate, the length, the song's title and memo as tags, and for FLAC the
// very samples of the .wav export.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// The first test's renders all read this SoundFont, so it has to be installed at this path on the
// machine.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// What libsndfile read from one file. The samples are interleaved, so their count is frames times
// channels.
struct Audio {
  int rate = 0, channels = 0;
  std::vector<short> samples;
  std::string title, comment;
};

// A file that cannot be opened is a non-fatal failure: the caller gets rate 0 and no samples and
// goes on, so its own expectations fail as well.
Audio Read(const std::string& path) {
  Audio a;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) {
    // There is no handle after a failed open, and with a null one sf_strerror gives the library's
    // last open error.
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return a;
  }
  a.rate = info.samplerate;
  a.channels = info.channels;
  // A frame holds one sample per channel: two seconds of stereo at 44100 Hz are 88200 frames, or
  // 176400 shorts.
  a.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(f, a.samples.data(), info.frames);
  const char* title = sf_get_string(f, SF_STR_TITLE);
  const char* comment = sf_get_string(f, SF_STR_COMMENT);
  // A missing tag comes back as null. The strings belong to the handle, so they are copied before
  // sf_close.
  a.title = title ? title : "";
  a.comment = comment ? comment : "";
  sf_close(f);
  return a;
}

TEST(CliExportAudio, EachContainerHoldsTheSongWithItsTitleAndMemo) {
  SongBuilder song;
  song.Timebase(48).Tempo(120).Title("\x96\xe9\x96\xbe\x82\xaf Dawn").MemoLine(0, "first line");
  song.MemoLine(1, "second line");
  // Two steps of 96 ticks at 48 a quarter are 4 quarters, half a second each at 120 beats a
  // minute.
  song.Track(0).Events({Note(60, 96, 90, 100), Note(64, 96, 90, 100)});  // two seconds
  const std::string path = song.WriteTemp("audio-song");
  const std::string folder = FreshFolder("audio-out");
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder + "/config"}};
  ASSERT_EQ(
      RunCli({"export", path, "-o", folder + "/song.wav", "--soundfont", kSoundFont}, env).exitCode,
      0);
  // The reference for the lossless cases, rendered without --rate as they are.
  const Audio wav = Read(folder + "/song.wav");
  // song96.flac is not marked lossless here because samples at 96000 Hz cannot equal those of the
  // 44100 Hz WAV. The name as-flac.audio gives no kind, so --format does.
  const struct {
    std::string target;
    std::vector<std::string> options;
    int rate;
    bool lossless;
  } cases[] = {
      {"song.flac", {}, 44100, true},
      {"song.ogg", {}, 44100, false},
      {"song.opus", {}, 48000, false},
      {"as-flac.audio", {"--format", "flac"}, 44100, true},
      {"song96.flac", {"--rate", "96000"}, 96000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> args = {"export",      path,      "-o", folder + "/" + c.target,
                                     "--soundfont", kSoundFont};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Audio a = Read(folder + "/" + c.target);
    EXPECT_EQ(a.rate, c.rate);
    EXPECT_EQ(a.channels, 2);
    const double seconds = double(a.samples.size()) / 2 / a.rate;
    // The notes alone take two seconds; up to six more may follow them.
    EXPECT_GE(seconds, 2.0);
    EXPECT_LE(seconds, 2.0 + 6.0);
    EXPECT_EQ(a.title, "\xe5\xa4\x9c\xe6\x98\x8e\xe3\x81\x91 Dawn");  // 夜明け, decoded
    EXPECT_EQ(a.comment, "first line\nsecond line");
    if (c.lossless) {
      EXPECT_TRUE(a.samples == wav.samples) << "FLAC keeps every sample";
    }
  }
  // Nothing but the targets is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

TEST(CliExportAudio, OpusAtAnotherRateIsRefusedAndTheTargetKept) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 20, 100)});
  const std::string folder = FreshFolder("audio-opus-rate");
  const std::string target = folder + "/keep.opus";
  std::filesystem::create_directories(folder);
  {
    std::FILE* f = std::fopen(target.c_str(), "w");
    std::fputs("precious", f);
    std::fclose(f);
  }
  const CliRun run = RunCli({"export", song.WriteTemp("audio-opus"), "-o", target, "--rate",
                             "44100", "--soundfont", kSoundFont},
                            {{"TAKTOR_CONFIG_DIR", folder + "/config"}});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("Opus files are 48000 Hz, not 44100"), std::string::npos) << run.err;
  // "precious" is 8 bytes long, so a truncated target would show here as another size.
  EXPECT_EQ(std::filesystem::file_size(target), 8u);
}

}  // namespace
}  // namespace taktor::test
