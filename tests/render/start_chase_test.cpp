// An offline render that starts inside the song: its song part is exactly the whole render's
// from that tick on (same messages, same order, same times less a constant), and its pre-roll
// is a chase that leaves every channel as the whole render leaves it at that tick.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/render/offline_render.h"
#include "engine/sequencer/silent_run.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/support/channel_model.h"
#include "tests/support/chase_songs.h"
#include "tests/support/song_dice.h"

namespace taktor::test {
namespace {

using engine::PositionUnit;
using engine::SongPosition;

struct Sent {
  int port;
  uint32_t tick;
  int64_t us;
  std::vector<uint8_t> bytes;
  bool preRoll;
};

class Collect final : public render::OfflineSink {
 public:
  void Message(int port, render::OfflinePosition at, const uint8_t* msg, size_t n,
               bool preRoll) override {
    sent.push_back({port, at.tick, at.timeUs, std::vector<uint8_t>(msg, msg + n), preRoll});
  }
  void TickLength(render::OfflinePosition, uint64_t) override {}
  std::vector<Sent> sent;
};

struct Rendered {
  render::OfflineResult result;
  std::vector<Sent> sent;
};

class StartChaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-chase-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
    time_.Install();
    midi_.Install();
    ASSERT_EQ(TaktorOpen(0x0C01, 0), 0);
  }
  void TearDown() override {
    TaktorClose(0x0C01);
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::filesystem::remove_all(dir_);
  }

  Rendered Render(const std::string& path, uint32_t startTick) {
    render::OfflineOptions options;
    options.controlFiles = false;
    options.startTick = startTick;
    Collect sink;
    const render::OfflineResult result = render::RenderOffline(path.c_str(), options, sink);
    return {result, sink.sent};
  }

  // The tick of `position` in the song `path` (loaded by a render first).
  uint32_t TickOf(const std::string& path, SongPosition position) {
    Render(path, 0);
    uint32_t tick = 0;
    EXPECT_TRUE(engine::FindSongTick(position, tick));
    return tick;
  }

  static bool IsNoteOff(const std::vector<uint8_t>& m) {
    return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
  }
  // Takes the trailing note-offs at the render's last tick off `sent`.
  static std::vector<Sent> Release(std::vector<Sent>& sent, uint32_t endTick) {
    std::vector<Sent> out;
    while (!sent.empty() && sent.back().tick == endTick && IsNoteOff(sent.back().bytes)) {
      out.push_back(sent.back());
      sent.pop_back();
    }
    return out;
  }
  // Every message of `some` (by port and bytes) is in `all`, as often.
  static bool IncludedIn(const std::vector<Sent>& some, const std::vector<Sent>& all) {
    std::vector<bool> used(all.size(), false);
    for (const Sent& s : some) {
      bool found = false;
      for (size_t i = 0; i < all.size() && !found; ++i) {
        if (!used[i] && all[i].port == s.port && all[i].bytes == s.bytes) {
          used[i] = found = true;
        }
      }
      if (!found) {
        return false;
      }
    }
    return true;
  }
  static bool StruckBefore(const std::vector<Sent>& sent, const Sent& off, uint32_t start) {
    for (const Sent& s : sent) {
      if (s.tick < start && s.port == off.port && s.bytes.size() == 3 &&
          s.bytes[0] == (0x90 | (off.bytes[0] & 0x0F)) && s.bytes[1] == off.bytes[1] &&
          s.bytes[2] != 0) {
        return true;
      }
    }
    return false;
  }

  // Renders from `start` and compares with the whole render.
  void ExpectStartsLikeWhole(const std::string& path, uint32_t start) {
    SCOPED_TRACE("start tick " + std::to_string(start));
    const Rendered whole = Render(path, 0);
    const Rendered from = Render(path, start);
    ASSERT_EQ(whole.result.code, 0);
    ASSERT_EQ(from.result.code, 0);
    ASSERT_FALSE(whole.result.cut);
    ChannelModel played;
    std::vector<Sent> after;
    for (const Sent& s : whole.sent) {
      ASSERT_FALSE(s.preRoll);  // no resets, no control files: the output tick is the step
      if (s.tick < start) {
        played.Take(s.port, s.bytes);
      } else {
        after.push_back(s);
      }
    }
    ChannelModel chased;
    std::vector<Sent> song;
    for (const Sent& s : from.sent) {
      if (s.preRoll) {
        chased.Take(s.port, s.bytes);
      } else {
        song.push_back(s);
      }
    }
    // Exclusives in the order each port received them.
    for (int port = 0; port < 2; ++port) {
      EXPECT_EQ(chased.ExclusivesOf(port), played.ExclusivesOf(port)) << "port " << port;
    }
    for (int port = 0; port < 2; ++port) {
      for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(chased.channels[port][channel].Describe(),
                  played.channels[port][channel].Describe())
            << "port " << port << " channel " << channel + 1;
      }
    }
    // Song tick T of the start's output is step start + T - 1; its first tick follows the
    // pre-roll, or is output tick 0 without one.
    const int64_t first = from.result.preRollTicks > 0 || from.result.preRollUs > 0
                              ? int64_t{from.result.preRollTicks} + 1
                              : 0;
    // At its end a render releases the notes still sounding; the whole render also those
    // struck before the point, which the start's render never struck.
    const std::vector<Sent> released = Release(after, whole.result.end.tick);
    const std::vector<Sent> releasedFrom = Release(song, from.result.end.tick);
    EXPECT_TRUE(IncludedIn(releasedFrom, released));
    for (const Sent& r : released) {
      if (!IncludedIn({r}, releasedFrom)) {
        EXPECT_TRUE(StruckBefore(whole.sent, r, start)) << "a release of a note never struck";
      }
    }
    ASSERT_EQ(song.size(), after.size());
    for (size_t i = 0; i < song.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      EXPECT_EQ(song[i].port, after[i].port);
      EXPECT_EQ(song[i].bytes, after[i].bytes);
      EXPECT_EQ(int64_t{song[i].tick} - first + start, after[i].tick);
      // The same times, less the time before the point and plus the chase's.
      const int64_t shift = after[0].us - song[0].us;
      EXPECT_NEAR(after[i].us - song[i].us, shift, 1);
    }
  }

  std::string dir_;
  platform::testing::ManualTime time_;
  platform::testing::RecordingMidiOut midi_{time_};
};

TEST_F(StartChaseTest, MeasuresOfTheHandMadeSongStartWhereTheyArePlayed) {
  engine::g_engine.loopLimit.passes = kChaseSongLoopPasses;
  engine::g_engine.loopLimit.fadeSeconds = 1;
  const std::string path = ChaseSong().WriteTemp("chase-song");
  // Every measure lasts 48 steps, loops and the borrowed measure included; the song's first
  // step is 1.
  for (uint32_t m : {2u, 3u, 4u, 5u, 6u, 7u}) {
    SCOPED_TRACE("measure " + std::to_string(m));
    const uint32_t tick = TickOf(path, {PositionUnit::kMeasure, m});
    EXPECT_EQ(tick, 1 + (m - 1) * kChaseMeasureSteps);
    ExpectStartsLikeWhole(path, tick);
  }
  // Inside measures: during a held note, a gradual tempo change, the fade.
  for (uint32_t tick : {30u, 200u, 215u, 290u, 330u}) {
    ExpectStartsLikeWhole(path, tick);
  }
  uint32_t beyond = 0;
  EXPECT_FALSE(engine::FindSongTick({PositionUnit::kMeasure, 9}, beyond));
}

TEST_F(StartChaseTest, TimesFindTheFirstTickAtOrAfterThem) {
  // 120 beats a minute of 48 ticks: 125/12 ms a tick, 96 ticks a second exactly.
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  std::vector<Event> notes;
  for (int n = 0; n < 40; ++n) {
    notes.push_back(Note(static_cast<uint8_t>(60 + n % 12), 12, 30, 100));
  }
  song.Track(0).Channel(0).Events(notes);
  const std::string path = song.WriteTemp("chase-times");
  const struct {
    uint32_t ms, tick;
  } cases[] = {{1, 1}, {10, 1}, {11, 2}, {1000, 96}, {1234, 119}, {4500, 432}};
  for (const auto& c : cases) {
    SCOPED_TRACE("ms " + std::to_string(c.ms));
    EXPECT_EQ(TickOf(path, {PositionUnit::kMs, c.ms}), c.tick);
  }
  ExpectStartsLikeWhole(path, TickOf(path, {PositionUnit::kMs, 1234}));
  uint32_t beyond = 0;
  EXPECT_FALSE(engine::FindSongTick({PositionUnit::kMs, 6000}, beyond));
}

TEST_F(StartChaseTest, RandomSongsStartLikeTheirWholeRender) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SongDice dice(seed, true);
    const std::string path = dice.Song().WriteTemp("chase-dice-" + std::to_string(seed));
    const Rendered whole = Render(path, 0);
    ASSERT_EQ(whole.result.code, 0);
    const uint32_t last = whole.sent.empty() ? 0 : whole.sent.back().tick;
    for (uint32_t part : {1u, 2u}) {
      ExpectStartsLikeWhole(path, last * part / 3);
    }
  }
}

}  // namespace
}  // namespace taktor::test
