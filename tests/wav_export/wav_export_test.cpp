// The .wav export in process: every note sounds from the sample its time falls on (within the
// synth's 64-frame block), on port A and port B alike and wherever the output buffer happens to
// be written out, and the render threads do not change a single sample.
#include "engine/render/wav_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/engine_session.h"
#include "platform/audio/soundfont.h"
#include "taktor/taktor_ex.h"
#include "tests/wav_export/wav_render.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

constexpr double kRate = 44100;
constexpr int kTempo = 125;  // at timebase 48 a tick lasts exactly 10 ms
constexpr int kTimebase = 48;
constexpr double kTickSeconds = 0.01;
constexpr uint8_t kClaves = 75;  // a short click on the drum channel that dies away at once

class WavExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    soundfont_ = platform::FindSoundFont("");
    ASSERT_FALSE(soundfont_.empty()) << "no SoundFont found (the install step installs one)";
    char pattern[] = "/tmp/taktor-wav-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", folder_.c_str(), 1);
    session_ = std::make_unique<cli::EngineSession>();
    ASSERT_TRUE(session_->IsOpen());
  }
  void TearDown() override {
    session_.reset();
    unsetenv("TAKTOR_CONFIG_DIR");
    if (!folder_.empty()) {
      std::filesystem::remove_all(folder_);
    }
  }

  // Interleaved stereo samples of the song's export.
  std::vector<int16_t> Export(const SongBuilder& song, const platform::SynthOptions& synth,
                              const render::OfflineOptions& options = {}) {
    render::WavOptions wav;
    wav.soundfont = soundfont_;
    wav.synth = synth;
    std::vector<int16_t> samples = RenderWav(song, folder_, wav, options);
    EXPECT_EQ(samples.size() % 2, 0u);
    return samples;
  }

  std::string soundfont_;
  std::string folder_;
  std::unique_ptr<cli::EngineSession> session_;
};

// Loudest sample (either side) of the frames [from, to).
int Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = 2 * from; i < std::min(s.size(), 2 * to); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  }
  return peak;
}

// First frame at or after `from` where either side reaches `level`; the end if none does.
size_t Onset(const std::vector<int16_t>& s, size_t from, int level) {
  for (size_t i = 2 * from; i < s.size(); ++i) {
    if (std::abs(static_cast<int>(s[i])) >= level) {
      return i / 2;
    }
  }
  return s.size() / 2;
}

TEST_F(WavExportTest, EachHitSoundsFromItsOwnSampleOnEitherPort) {
  // Claves on the drum channel of port A or B, at tick distances that put them at frames that
  // are no multiple of the synth's block, and with the output buffer written out between them.
  struct Hit {
    int port;
    int tick;
  };
  const Hit hits[] = {{0, 57}, {1, 203}, {0, 331}, {1, 482}, {1, 611}, {0, 777}};
  std::vector<Event> trackA, trackB;
  int last[2] = {0, 0};
  for (const Hit& hit : hits) {
    std::vector<Event>& track = hit.port == 0 ? trackA : trackB;
    int rest = hit.tick - last[hit.port];
    for (; rest > 255; rest -= 255) {
      track.push_back(Note(0, 255, 0, 0));
    }
    if (rest > 0) {
      track.push_back(Note(0, static_cast<uint8_t>(rest), 0, 0));
    }
    track.push_back(Note(kClaves, 0, 4, 127));
    last[hit.port] = hit.tick;
  }
  SongBuilder song;
  song.Timebase(kTimebase).Tempo(kTempo);
  song.Track(0).Channel(0x09).Events(trackA);
  song.Track(1).Channel(0x19).Events(trackB);
  std::vector<int16_t> s = Export(song, render::OfflineSynthOptions());

  constexpr int kLoud = 2000;
  constexpr int kQuiet = kLoud / 4;
  constexpr size_t kLatest = 64 + 64;  // the rest of a block, then the click's first rise
  ASSERT_GT(Peak(s, 0, s.size() / 2), kLoud) << "the clicks sound at all";
  for (const Hit& hit : hits) {
    // The earliest track starts on the first tick after the start of the output, as in
    // playback: song tick T sounds T + 1 ticks in.
    const size_t frame = static_cast<size_t>(std::lround((hit.tick + 1) * kTickSeconds * kRate));
    EXPECT_LT(Peak(s, frame - static_cast<size_t>(0.4 * kRate), frame), kQuiet)
        << "port " << hit.port << ", tick " << hit.tick << ": nothing before the click";
    const size_t onset = Onset(s, frame, kLoud);
    EXPECT_GE(onset, frame);
    EXPECT_LT(onset, frame + kLatest)
        << "port " << hit.port << ", tick " << hit.tick << ": the click comes late";
  }
}

TEST_F(WavExportTest, RenderThreadsChangeNoSample) {
  // Sixteen channels of four-note chords, struck every quarter: plenty of voices to share out.
  SongBuilder song;
  song.Timebase(kTimebase).Tempo(kTempo);
  for (int ch = 0; ch < 16; ++ch) {
    std::vector<Event> events = {Cmd(0xEC, 0, static_cast<uint8_t>(ch * 8))};
    for (int beat = 0; beat < 8; ++beat) {
      for (int tone = 0; tone < 4; ++tone) {
        const auto key = static_cast<uint8_t>(48 + ch + beat * 2 + tone * 4);
        events.push_back(Note(key, tone == 3 ? kTimebase : 0, kTimebase - 6, 100));
      }
    }
    song.Track(ch).Channel(static_cast<uint8_t>(ch)).Events(events);
  }
  platform::SynthOptions one = render::OfflineSynthOptions();
  one.cpuCores = 1;
  platform::SynthOptions four = one;
  four.cpuCores = 4;
  std::vector<int16_t> single = Export(song, one);
  ASSERT_GT(Peak(single, 0, single.size() / 2), 1000);
  EXPECT_TRUE(single == Export(song, four));
}

TEST_F(WavExportTest, EveryChannelStillSoundsAfterTheResetMessages) {
  // The play-start resets end with Omni Off and Poly On on every channel; a module's parts go on
  // receiving on their own channels, the drum channel included.
  SongBuilder song;
  song.Timebase(kTimebase).Tempo(kTempo);
  song.Track(0).Channel(0x09).Events({Note(0, 57, 0, 0), Note(kClaves, 0, 4, 127)});
  song.Track(1).Channel(0x02).Events({Note(0, 57, 0, 0), Note(72, 0, 20, 127)});
  const struct {
    const char* name;
    uint32_t mask;
  } cases[] = {{"plain", 0}, {"GS", RESET_GS}, {"GM", RESET_GM}};
  for (const auto& c : cases) {
    render::OfflineOptions options;
    options.resets = true;
    options.resetMask[0] = options.resetMask[1] = c.mask;
    for (int track = 0; track < 2; ++track) {
      SongBuilder one = song;
      one.Track(1 - track).Events({});
      const std::vector<int16_t> s = Export(one, render::OfflineSynthOptions(), options);
      EXPECT_GT(Peak(s, 0, s.size() / 2), 1000)
          << c.name << " resets, channel " << (track == 0 ? 10 : 3);
    }
  }
}

TEST_F(WavExportTest, AControlFileGoesThroughTheSynthAndTheSongFollowsItsPacing) {
  // A GSD file: a reset, 68 data sets 20 ms apart (50 ms after the reset) and 20 ms before the
  // song: 1,410 ms. Its system block holds the modules' defaults: tune, full volume, no key
  // shift, centre. Without a pre-roll the output starts one tick into the song (song tick T
  // sounds T + 1 ticks in); after one, the song starts where the pre-roll ends.
  ControlFileBuilder(ControlKind::kGsd)
      .Set(0x20, {0x00, 0x04, 0x00, 0x00, 0x7F, 0x40, 0x40})
      .WriteIn(folder_, "SETUP.GSD");
  SongBuilder song;
  song.Timebase(kTimebase).Tempo(kTempo);
  song.Track(0).Channel(0x09).Events({Note(0, 57, 0, 0), Note(kClaves, 0, 4, 127)});
  const std::vector<int16_t> plain = Export(song, render::OfflineSynthOptions());
  song.GsdFile("setup.gsd");
  const std::vector<int16_t> s = Export(song, render::OfflineSynthOptions());

  constexpr int kLoud = 2000;
  const size_t plainOnset = Onset(plain, 0, kLoud);
  ASSERT_LT(plainOnset, plain.size() / 2) << "the click sounds at all";
  const size_t frame =
      plainOnset + static_cast<size_t>(std::lround((1.410 + kTickSeconds) * kRate));
  EXPECT_LT(Peak(s, 0, frame - 64), kLoud / 4) << "the data sets themselves make no sound";
  const size_t onset = Onset(s, 0, kLoud);
  EXPECT_GE(onset + 64, frame);  // within the synth's block
  EXPECT_LE(onset, frame + 64) << "the click comes where the pacing puts it";
}

}  // namespace
}  // namespace taktor::test
