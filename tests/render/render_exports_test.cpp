// The C exports of rendering and of the song's description: TaktorRender writes what the
// in-process exporters write, reports its progress, stops when cancelled without leaving a file,
// and refuses bad arguments before touching anything; TaktorGetTrackInfo and
// TaktorGetControlFile describe the loaded song.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/render/mid_export.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Drives the C interface against a running engine whose clock and MIDI output are test doubles.
// The fixture opens the engine for one client and writes a song to disk but does not load it: each
// test calls Load when it needs the song, because one of them first checks the answers given
// before any load. The render tests fill an options struct through MidOptions, call TaktorRender
// and judge its return code, its result struct and the file on disk. Two of them swap in a clock
// that steps at each reading, which TearDown has to take out again.
constexpr uint16_t kClient = 0x0B01;

// A clock that moves on by one millisecond at every reading, so that a render reports its
// progress every few readings without any real time passing.
class SteppingClock : public platform::Clock {
 public:
  uint32_t NowMs() override { return ++now_; }
  // Moves the clock instead of blocking, so code that sleeps until some time gets there at once.
  void SleepMs(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t now_ = 0;
};

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, so callers first assert that the render succeeded.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The braces zero every field not set here, which leaves the render without bounds, fade or
// progress callback. The size must be filled in: TaktorRender refuses a struct whose size does not
// match.
TaktorRenderOptions MidOptions(uint16_t flags = 0) {
  TaktorRenderOptions o{};
  o.structSize = sizeof o;
  o.format = TAKTOR_RENDER_MID;
  o.flags = flags;
  return o;
}

class RenderExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/taktor-render-exports-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
    // The config folder, the clock and the MIDI output are all in place before TaktorOpen, so the
    // engine opens against them.
    time_.Install();
    midi_.Install();
    ASSERT_EQ(TaktorOpen(kClient, 0), 0);
    // The looping track is muted, so the limit changes no output; without it the length a
    // render foresees would be its cut.
    ASSERT_EQ(TaktorSetWord(kClient, PROP_LOOP_PASSES, 2), 0);
    // Two ports, 400 notes, a muted track that loops for ever, a named control file.
    SongBuilder song;
    // TracksAndControlFilesAreDescribed reads the bias, the time signature and the file name back.
    // No test creates missing.gsd, so it is reported as named but not found.
    song.Timebase(48).Tempo(120).PlayBias(3).TimeSignature(3, 8).GsdFile("missing.gsd");
    for (int t = 0; t < 2; ++t) {
      std::vector<Event> notes;
      // 200 notes, 10 ticks apart, span 2000 ticks. At 96 ticks a second that is about 20.8
      // seconds, so bounds of 2000 and 3000 ms fall well inside the song.
      for (int n = 0; n < 200; ++n) {
        notes.push_back(Note(static_cast<uint8_t>(48 + n % 24), 10, 5, 100));
      }
      // Gives channel bytes 0x02 and 0x12: the same channel, once on port A and once on port B.
      song.Track(t).Channel(static_cast<uint8_t>(t * 0x10 + 2)).Comment("Lead").Events(notes);
    }
    // A count of 0 in LoopEnd makes the loop endless. The loop's two commands and its note are the
    // three events the track's description must count.
    song.Track(2).Channel(5).Muted().Events({LoopStart(), Note(60, 48, 40, 100), LoopEnd(0)});
    song_ = song.WriteTemp("render-exports");
  }
  void TearDown() override {
    // The stepping clocks are locals of the test body and are already destroyed when TearDown
    // runs, so the pointer to one must be dropped before the engine is closed.
    platform::SetClock(nullptr);
    TaktorClose(kClient);
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::filesystem::remove_all(dir_);
  }

  // A failed ASSERT returns from this function only, not from the test that called it.
  void Load() { ASSERT_EQ(TaktorLoad(kClient, song_.c_str()), 0); }

  std::string dir_;
  std::string song_;
  platform::testing::ManualTime time_;
  // Built from time_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  platform::testing::RecordingMidiOut midi_{time_};
};

TEST_F(RenderExportsTest, BadArgumentsAreRefusedAndWriteNoFile) {
  const std::string out = dir_ + "/refused.mid";
  TaktorRenderResult result{};
  TaktorRenderOptions badSize = MidOptions();
  badSize.structSize = sizeof badSize - 8;
  TaktorRenderOptions noFormat = MidOptions();
  noFormat.format = 0;
  TaktorRenderOptions wavRate = MidOptions();
  wavRate.format = TAKTOR_RENDER_WAV;
  wavRate.sampleRate = 22050;
  TaktorRenderOptions loud = MidOptions();
  // The format stays .mid here, so the case also shows that the gain is checked for formats that
  // carry no sound.
  loud.gainDb = 40;
  const TaktorRenderOptions good = MidOptions();
  struct Case {
    const char* what;
    uint16_t client;
    const TaktorRenderOptions* options;
    TaktorRenderResult* result;
    bool loaded;
    int16_t code;
  };
  // Each row spoils one thing and leaves the rest valid, so the code returned can only be the
  // answer to that one thing.
  const Case cases[] = {
      {"another client", kClient + 1, &good, &result, true, ERR_BAD_HANDLE},
      {"no options", kClient, nullptr, &result, true, ERR_BAD_POINTER},
      {"no result", kClient, &good, nullptr, true, ERR_BAD_POINTER},
      {"old struct size", kClient, &badSize, &result, true, ERR_BAD_PARAMETER},
      {"no format", kClient, &noFormat, &result, true, ERR_BAD_PARAMETER},
      {"sample rate", kClient, &wavRate, &result, true, ERR_BAD_PARAMETER},
      {"gain", kClient, &loud, &result, true, ERR_BAD_PARAMETER},
      {"no song", kClient, &good, &result, false, ERR_NO_SONG},
  };
  for (const Case& c : cases) {
    if (c.loaded) {
      Load();
    } else {
      // The rows before this one left a song loaded. Loading a path that does not exist fails and
      // leaves the client with no song, which is what this row needs.
      TaktorLoad(kClient, (dir_ + "/absent.rcp").c_str());
    }
    EXPECT_EQ(TaktorRender(c.client, out.c_str(), c.options, c.result), c.code) << c.what;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
  }
}

// The export's options reach the exporter: every .mid the C export writes is the file the
// in-process exporter writes with the same choices.
TEST_F(RenderExportsTest, MidFilesAreTheInProcessExportersFiles) {
  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t mask;
  };
  const Case cases[] = {
      {"plain", 0, 0},
      {"resets", TAKTOR_RENDER_RESETS, RESET_GS | RESET_ALL_CONTROLLERS},
      {"merged", TAKTOR_RENDER_MERGE_PORTS, 0},
      {"no-control-files", TAKTOR_RENDER_NO_CONTROL_FILES, 0},
  };
  for (const Case& c : cases) {
    render::OfflineOptions offline;
    offline.resets = (c.flags & TAKTOR_RENDER_RESETS) != 0;
    offline.resetMask[0] = offline.resetMask[1] = c.mask;
    // The flag is a negative one: with no flags set, control files are kept.
    offline.controlFiles = (c.flags & TAKTOR_RENDER_NO_CONTROL_FILES) == 0;
    render::MidOptions mid;
    mid.mergePorts = (c.flags & TAKTOR_RENDER_MERGE_PORTS) != 0;
    const std::string expected = dir_ + "/" + c.name + "-expected.mid";
    // The in-process exporter reads the song from its path, while the C export renders what the
    // client has loaded. Both start from the same file, so the bytes can be compared.
    ASSERT_TRUE(render::ExportMid(song_, expected, offline, mid).written) << c.name;

    Load();
    TaktorRenderOptions options = MidOptions(c.flags);
    options.resetMask[0] = options.resetMask[1] = c.mask;
    TaktorRenderResult result{};
    const std::string out = dir_ + "/" + c.name + ".mid";
    ASSERT_EQ(TaktorRender(kClient, out.c_str(), &options, &result), 0) << c.name;
    // The endless loop is on a muted track, so the render still reaches the song's own end and is
    // not counted as cut.
    EXPECT_EQ(result.cut, 0) << c.name;
    EXPECT_GT(result.endMs, 0u) << c.name;
    EXPECT_EQ(FileBytes(out), FileBytes(expected)) << c.name;
  }
}

// Receives the reports through the options' user pointer. Both vectors grow together, so one index
// in each belongs to the same report.
struct ProgressLog {
  std::vector<uint32_t> done;
  std::vector<uint32_t> total;
  size_t cancelAfter = SIZE_MAX;  // reports before the callback asks to stop
  bool cancelByCall = false;      // ask through TaktorRenderCancel instead of the return value
};

// Logs the report before deciding, so with cancelAfter at 2 the first report returns 0 and the
// second asks to stop, leaving exactly two entries.
int16_t LogProgress(void* user, uint32_t doneMs, uint32_t totalMs) {
  auto& log = *static_cast<ProgressLog*>(user);
  log.done.push_back(doneMs);
  log.total.push_back(totalMs);
  if (log.done.size() < log.cancelAfter) {
    return 0;
  }
  if (log.cancelByCall) {
    // Called while TaktorRender is still running further up the stack. Returning 0 afterwards
    // makes sure that only the call, not the callback's result, can stop the render.
    TaktorRenderCancel(kClient);
    return 0;
  }
  return 1;
}

TEST_F(RenderExportsTest, ProgressRisesTowardsTheOutputLength) {
  SteppingClock clock;
  platform::SetClock(&clock);
  Load();
  ProgressLog log;
  TaktorRenderOptions options = MidOptions();
  options.progress = &LogProgress;
  options.progressUser = &log;
  options.progressIntervalMs = 1;
  TaktorRenderResult result{};
  const std::string out = dir_ + "/progress.mid";
  ASSERT_EQ(TaktorRender(kClient, out.c_str(), &options, &result), 0);
  ASSERT_GE(log.done.size(), 3u);
  for (size_t i = 0; i < log.done.size(); ++i) {
    // The total is the final length from the first report on, so the render must work it out
    // before it writes the song.
    EXPECT_EQ(log.total[i], result.endMs);
    EXPECT_LE(log.done[i], result.endMs);
    if (i > 0) {
      // Equal values are allowed, since two reports may fall on the same output time.
      EXPECT_GE(log.done[i], log.done[i - 1]);
    }
  }
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(RenderExportsTest, ACancelledRenderStopsAndLeavesNoFile) {
  SteppingClock clock;
  platform::SetClock(&clock);
  for (const bool byCall : {false, true}) {
    for (const uint16_t format : {uint16_t{TAKTOR_RENDER_MID}, uint16_t{TAKTOR_RENDER_WAV}}) {
      const std::string what = std::string(byCall ? "cancel call" : "callback result") +
                               (format == TAKTOR_RENDER_WAV ? ", wav" : ", mid");
      Load();
      ProgressLog log;
      log.cancelAfter = 2;
      log.cancelByCall = byCall;
      TaktorRenderOptions options = MidOptions();
      options.format = format;
      options.progress = &LogProgress;
      options.progressUser = &log;
      options.progressIntervalMs = 1;
      TaktorRenderResult result{};
      const std::string out = dir_ + "/cancelled" + (format == TAKTOR_RENDER_WAV ? ".wav" : ".mid");
      EXPECT_EQ(TaktorRender(kClient, out.c_str(), &options, &result), ERR_RENDER_CANCELLED)
          << what;
      EXPECT_EQ(log.done.size(), 2u) << what;  // no report after the cancel
      // The result is filled in for a cancelled render too, and tells how far it came.
      EXPECT_LT(result.endMs, log.total.front()) << what;
      EXPECT_FALSE(std::filesystem::exists(out)) << what;
      // Looks for names that begin with "cancelled", not just the output's own, so a partial file
      // under a longer name is caught too. rfind with position 0 tests only the start of the
      // string: it gives 0 for "cancelled.mid" and npos for any other beginning.
      for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().rfind("cancelled", 0), std::string::npos)
            << what << ": " << entry.path() << " was left";
      }
    }
  }
  // A cancel between renders does not cancel the next one.
  EXPECT_EQ(TaktorRenderCancel(kClient), 0);
  Load();
  TaktorRenderOptions options = MidOptions();
  TaktorRenderResult result{};
  EXPECT_EQ(TaktorRender(kClient, (dir_ + "/after.mid").c_str(), &options, &result), 0);
  EXPECT_EQ(TaktorRenderCancel(kClient + 1), ERR_BAD_HANDLE);
}

// --fade leads up to a cut at the time bound (maxMs) only: a render that ends at its end
// position is cut there without a fade (and a WAV file is not drawn out to the time bound).
TEST_F(RenderExportsTest, OnlyACutAtTheTimeBoundFades) {
  struct Case {
    const char* name;
    uint16_t format;
    uint32_t maxMs;
    uint32_t endMs;  // 0: the song's end
    bool fades;
  };
  const Case cases[] = {
      {"mid cut at maxMs", TAKTOR_RENDER_MID, 3000, 0, true},
      {"mid ended at the end position", TAKTOR_RENDER_MID, 0, 2000, false},
      {"wav ended at the end position", TAKTOR_RENDER_WAV, 0, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    TaktorRenderOptions options = MidOptions();
    options.format = c.format;
    options.maxMs = c.maxMs;
    // Every row asks for the fade, so the kind of cut alone decides whether one is written.
    options.fadeSeconds = 1;
    options.endUnit = TAKTOR_POSITION_MS;
    options.end = c.endMs;
    const std::string out = dir_ + (c.format == TAKTOR_RENDER_WAV ? "/end.wav" : "/end.mid");
    TaktorRenderResult result{};
    ASSERT_EQ(TaktorRender(kClient, out.c_str(), &options, &result), 0);
    // Set for both kinds of cut, so this field does not tell the time bound from the end position.
    EXPECT_EQ(result.cut, 1);
    const uint32_t endMs = c.maxMs != 0 ? c.maxMs : c.endMs;
    if (c.format == TAKTOR_RENDER_WAV) {
      // 16-bit stereo at 44100 Hz after a 44-byte header: the cut and a few seconds' decay.
      const double seconds = (FileBytes(out).size() - 44) / (4.0 * 44100);
      // For an end at 2000 ms the limit is 8 seconds of sound.
      EXPECT_LT(seconds, endMs / 1000.0 + 6);
      continue;
    }
    SmfFile smf;
    std::string error;
    ASSERT_TRUE(ReadSmfFile(out, &smf, &error)) << error;
    std::vector<SmfEvent> volumes;
    for (const auto& track : smf.tracks) {
      for (const SmfEvent& e : track) {
        // Control change 7 is channel volume. The song holds none itself, so whatever is found
        // here comes from a fade.
        if (!e.meta && (e.message[0] & 0xF0) == 0xB0 && e.message[1] == 7) {
          volumes.push_back(e);
        }
      }
    }
    if (!c.fades) {
      EXPECT_TRUE(volumes.empty()) << volumes.size() << " volume messages";
      continue;
    }
    ASSERT_FALSE(volumes.empty());
    const double perSecond = 48 * 2.0;  // ticks a second at 120 beats a minute
    for (const SmfEvent& e : volumes) {
      // For a cut at 3000 ms the fade covers the last second, from tick 96 x 2 = 192. One tick is
      // allowed for rounding, so nothing may come before 191.
      EXPECT_GE(e.tick, perSecond * (endMs / 1000.0 - 1) - 1) << "within the fade's second";
    }
    // The list was gathered track by track, so this is the last volume message of the last track
    // that has one.
    EXPECT_EQ(volumes.back().message[2], 0) << "silent at the cut";
  }
}

TEST_F(RenderExportsTest, TracksAndControlFilesAreDescribed) {
  TaktorTrackInfo track{};
  TaktorControlFileInfo file{};
  EXPECT_EQ(TaktorGetTrackInfo(kClient, 0, &track), ERR_NO_SONG);
  EXPECT_EQ(TaktorGetControlFile(kClient, 0, &file), ERR_NO_SONG);
  Load();
  struct Expected {
    uint8_t channelByte;
    uint8_t muted;
    uint8_t loopsForever;
    uint32_t events;
    const char* comment;
  };
  // The fixture never touches the fourth track, yet it counts as present, with no events and an
  // empty comment.
  const Expected expected[] = {{0x02, 0, 0, 200, "Lead"},
                               {0x12, 0, 0, 200, "Lead"},
                               {0x05, 1, 1, 3, ""},
                               {0x00, 0, 0, 0, ""}};
  for (uint16_t t = 0; t < 4; ++t) {
    ASSERT_EQ(TaktorGetTrackInfo(kClient, t, &track), 0) << t;
    EXPECT_EQ(track.present, 1) << t;
    EXPECT_EQ(track.channelByte, expected[t].channelByte) << t;
    EXPECT_EQ(track.muted, expected[t].muted) << t;
    EXPECT_EQ(track.loopsForever, expected[t].loopsForever) << t;
    EXPECT_EQ(track.eventCount, expected[t].events) << t;
    EXPECT_STREQ(track.comment, expected[t].comment) << t;
  }
  EXPECT_EQ(TaktorGetTrackInfo(kClient, 18, &track), ERR_OUT_OF_RANGE);
  EXPECT_EQ(TaktorGetTrackInfo(kClient + 1, 0, &track), ERR_BAD_HANDLE);
  EXPECT_EQ(TaktorGetTrackInfo(kClient, 0, nullptr), ERR_BAD_POINTER);

  ASSERT_EQ(TaktorGetControlFile(kClient, 0, &file), 0);
  EXPECT_EQ(file.gsd, 1);
  EXPECT_EQ(file.port, 0);
  EXPECT_EQ(file.found, 0);
  EXPECT_STREQ(file.name, "missing.gsd");
  // The index runs over the files the song names, here just one, so 1 is already out of range.
  EXPECT_EQ(TaktorGetControlFile(kClient, 1, &file), ERR_OUT_OF_RANGE);

  uint16_t value = 0;
  ASSERT_EQ(TaktorGetWord(kClient, PROP_PLAY_BIAS, &value), 0);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(TaktorGetWord(kClient, PROP_STORED_TIME_SIGNATURE, &value), 0);
  // The numerator sits in the high byte and the denominator in the low one: 3/8 reads as 0x0308,
  // or 776.
  EXPECT_EQ(value, 3 << 8 | 8);
}

TEST(RenderFormats, ExtensionsNameTheFormats) {
  const std::pair<const char*, uint16_t> cases[] = {
      {".mid", TAKTOR_RENDER_MID},
      {".wav", TAKTOR_RENDER_WAV},
      {".flac", TAKTOR_RENDER_FLAC},
      {".ogg", TAKTOR_RENDER_OGG},
      {".opus", TAKTOR_RENDER_OPUS},
      {".midi", 0},
      {".mp3", 0},
      {"", 0},
      {"wav", 0},
  };
  // The whole extension must match, dot included: ".midi" is not taken for ".mid", and "wav"
  // without its dot gives 0, the answer for no format.
  for (const auto& [ext, format] : cases) {
    EXPECT_EQ(TaktorRenderFormatOf(ext), format) << ext;
  }
  EXPECT_EQ(TaktorRenderFormatOf(nullptr), 0);
}

}  // namespace
}  // namespace taktor::test
