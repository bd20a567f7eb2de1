// The bounds of an offline render other than time: a number of song ticks and a number of song
// messages. A bounded render is the unbounded one cut short: the same messages up to the cut,
// then a release of every note still sounding.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/render/offline_render.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

struct Rendered {
  int port;
  uint32_t tick;
  std::vector<uint8_t> bytes;
  bool preRoll;
  friend bool operator==(const Rendered&, const Rendered&) = default;
};

class Recorder : public render::OfflineSink {
 public:
  void Message(int port, render::OfflinePosition at, const uint8_t* msg, size_t n,
               bool preRoll) override {
    messages.push_back({port, at.tick, std::vector<uint8_t>(msg, msg + n), preRoll});
  }
  void TickLength(render::OfflinePosition, uint64_t) override {}
  bool Stopped() const override { return messages.size() >= takesAtMost; }
  std::vector<Rendered> messages;
  size_t takesAtMost = SIZE_MAX;
};

class OfflineBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-render-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    time_.Install();
    midi_.Install();
    ASSERT_EQ(TaktorOpen(0x0A01, 0), 0);
    // 200 notes on each port, one every 10 ticks, each held 5 ticks.
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    for (int t = 0; t < 2; ++t) {
      std::vector<Event> notes;
      for (int n = 0; n < 200; ++n) {
        notes.push_back(Note(static_cast<uint8_t>(48 + n % 24), 10, 5, 100));
      }
      song.Track(t).Channel(static_cast<uint8_t>(t * 0x10)).Events(notes);
    }
    song_ = song.WriteTemp("render-bounds");
  }
  void TearDown() override {
    TaktorClose(0x0A01);
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::filesystem::remove_all(configDir_);
  }

  render::OfflineResult Render(const render::OfflineOptions& options, Recorder* sink) {
    return render::RenderOffline(song_.c_str(), options, *sink);
  }

  std::string configDir_;
  std::string song_;
  platform::testing::ManualTime time_;
  platform::testing::RecordingMidiOut midi_{time_};
};

// Per port and key, strikes less releases: zero everywhere once every note is released.
bool AllReleased(const std::vector<Rendered>& messages) {
  int sounding[2][128] = {};
  for (const Rendered& m : messages) {
    if (m.bytes.size() == 3 && (m.bytes[0] & 0xE0) == 0x80) {
      const bool on = (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0;
      sounding[m.port][m.bytes[1]] += on ? 1 : -1;
    }
  }
  for (const auto& port : sounding) {
    for (int count : port) {
      if (count != 0) {
        return false;
      }
    }
  }
  return true;
}

TEST_F(OfflineBoundsTest, ATickOrMessageBoundCutsTheWholeRenderShort) {
  Recorder whole;
  const render::OfflineResult full = Render({}, &whole);
  ASSERT_EQ(full.code, 0);
  ASSERT_FALSE(full.cut);
  ASSERT_EQ(whole.messages.size(), 800u);  // 2 ports x 200 notes x on and off

  struct Case {
    const char* name;
    bool resets;
    uint32_t maxTicks;
    uint64_t maxMessages;
    size_t keptAtLeast;  // messages the cut keeps of the whole render
    size_t keptAtMost;
  };
  const Case cases[] = {
      // Song ticks 1..500 hold 50 strikes and 50 releases per port (the last release at 496).
      {"ticks", false, 500, 0, 200, 200},
      {"ticks after the pre-roll", true, 500, 0, 200, 200},
      // The block that reaches the count is finished: both ports' strikes of one tick at most.
      {"messages", false, 0, 75, 75, 77},
      {"both, messages first", false, 1000, 30, 30, 32},
      {"both, ticks first", false, 100, 1000, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render::OfflineOptions options;
    options.resets = c.resets;
    options.maxTicks = c.maxTicks;
    options.maxMessages = c.maxMessages;
    Recorder cut;
    const render::OfflineResult r = Render(options, &cut);
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.cut);
    std::vector<Rendered> song;
    for (const Rendered& m : cut.messages) {
      if (!m.preRoll) {
        song.push_back(m);
      }
    }
    // Whatever the cut keeps is the whole render's beginning, moved on by the pre-roll (song
    // tick T is output tick T - 1 without it, preRollTicks + T after it).
    const uint32_t shift = c.resets ? r.preRollTicks + 1 : 0;
    size_t kept = 0;
    while (kept < song.size() && kept < whole.messages.size()) {
      Rendered shifted = whole.messages[kept];
      shifted.tick += shift;
      if (!(song[kept] == shifted)) {
        break;
      }
      ++kept;
    }
    EXPECT_GE(kept, c.keptAtLeast);
    EXPECT_LE(kept, c.keptAtMost);
    EXPECT_TRUE(AllReleased(song)) << "every note sounding at the cut is released";
    if (c.maxTicks != 0) {
      for (const Rendered& m : song) {
        EXPECT_LE(m.tick, shift + c.maxTicks);  // the release one tick after the last
      }
    }
  }
}

TEST_F(OfflineBoundsTest, ASinkThatTakesNoMoreStopsTheRenderAtOnce) {
  Recorder sink;
  sink.takesAtMost = 100;
  const render::OfflineResult r = Render({}, &sink);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.cut);
  // The tick that filled it is finished (both ports' messages of one tick), nothing after it:
  // no release either.
  EXPECT_GE(sink.messages.size(), 100u);
  EXPECT_LE(sink.messages.size(), 102u);
}

// The sink takes 1 ms of the clock for each message: 800 ms in all, told every 100 ms.
class SlowRecorder : public Recorder {
 public:
  explicit SlowRecorder(platform::testing::ManualTime& time) : time_(time) {}
  void Message(int port, render::OfflinePosition at, const uint8_t* msg, size_t n,
               bool preRoll) override {
    Recorder::Message(port, at, msg, n, preRoll);
    time_.SetNow(time_.NowMs() + 1);
  }

 private:
  platform::testing::ManualTime& time_;
};

TEST_F(OfflineBoundsTest, ProgressIsToldOncePerIntervalOfTheClock) {
  struct Told {
    uint32_t clockMs;
    int64_t timeUs;
  };
  std::vector<Told> told;
  render::OfflineOptions options;
  options.progress = [&](int64_t timeUs) { told.push_back({time_.NowMs(), timeUs}); };
  options.progressIntervalMs = 100;
  const uint32_t startMs = time_.NowMs();
  SlowRecorder sink(time_);
  const render::OfflineResult r = Render(options, &sink);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(sink.messages.size(), 800u);
  ASSERT_GE(told.size(), 6u);
  EXPECT_LE(told.size(), 8u);
  uint32_t previousMs = startMs;
  int64_t previousUs = 0;
  for (const Told& t : told) {
    EXPECT_GE(t.clockMs - previousMs, 100u);
    // Within a few ticks of the output's time at that moment: 1 ms of the clock per message,
    // 4 messages every 10 ticks of 10.4 ms.
    EXPECT_GT(t.timeUs, previousUs);
    EXPECT_NEAR(static_cast<double>(t.timeUs), (t.clockMs - startMs) / 4.0 * 10 * 10417, 60000);
    previousMs = t.clockMs;
    previousUs = t.timeUs;
  }
  EXPECT_LE(told.back().timeUs, r.end.timeUs + 60000);  // the ticks after the last message
}

}  // namespace
}  // namespace taktor::test
