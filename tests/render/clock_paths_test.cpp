// Every output times a song alike, to the microsecond: the .mid export read back through its
// tempo map, the offline render's event times, and real-time playback to the recording devices
// on the manual clock, each against the exact times of the song's written tempo (the S-MPU
// driver on its manual clock: tests/smpu/smpu_clock_test.cpp). Times are
// compared from the first note-on on, so that where each path puts its start (pre-roll, first
// tick) does not count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/mid_export.h"
#include "engine/render/offline_render.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/clock_songs.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::test {
namespace {

class ClockPathsTest : public PlaybackTest, public ::testing::WithParamInterface<ClockSong> {
 protected:
  template <typename Tolerance>
  void ExpectExact(const std::vector<Onset>& sent, Tolerance toleranceUs) {
    ExpectExactOnsets(GetParam(), sent, toleranceUs);
  }

  std::string SongPath(bool withPlayedTempo) {
    return BuildClockSong(GetParam(), withPlayedTempo)
        .WriteTemp(FixtureName() + (withPlayedTempo ? ".played" : ""));
  }

  static render::OfflineOptions Plain() {
    render::OfflineOptions options;
    options.resets = false;
    options.controlFiles = false;
    return options;
  }
};

// Read back through its tempo map: each tempo event holds the exact quarter rounded to the
// nearest microsecond, so the file may be off by up to half a microsecond a quarter note.
TEST_P(ClockPathsTest, MidExportThroughItsTempoMap) {
  const std::string out = configDir_ + "/song.mid";
  render::MidOptions mid;
  mid.mergePorts = true;
  const render::MidExportResult result = render::ExportMid(SongPath(true), out, Plain(), mid);
  ASSERT_TRUE(result.written) << result.error;
  SmfFile file;
  std::string error;
  ASSERT_TRUE(ReadSmfFile(out, &file, &error)) << error;
  struct TempoAt {
    uint32_t tick, usPerQuarter;
  };
  std::vector<TempoAt> tempos;
  for (const SmfEvent& e : file.tracks[0]) {
    if (e.meta && e.metaType == 0x51) {
      tempos.push_back(
          {e.tick, uint32_t{e.metaData[0]} << 16 | uint32_t{e.metaData[1]} << 8 | e.metaData[2]});
    }
  }
  ASSERT_FALSE(tempos.empty());
  auto usAt = [&](uint32_t tick) {
    long double us = 0;
    uint32_t from = 0, quarter = 500000;
    for (const TempoAt& t : tempos) {
      if (t.tick >= tick) {
        break;
      }
      us += (t.tick - from) * static_cast<long double>(quarter) / file.division;
      from = t.tick;
      quarter = t.usPerQuarter;
    }
    return us + (tick - from) * static_cast<long double>(quarter) / file.division;
  };
  std::vector<Onset> sent;
  std::vector<uint32_t> ticks;
  for (size_t t = 1; t < file.tracks.size(); ++t) {
    for (const SmfEvent& e : file.tracks[t]) {
      const size_t before = sent.size();
      if (!e.meta) {
        AddNoteOns(e.message, usAt(e.tick), sent);
      }
      if (sent.size() != before) {
        ticks.push_back(e.tick);
      }
    }
  }
  ExpectExact(sent, [&](size_t i) {
    return 1.0 + 0.5 * std::ceil(double(ticks[i] - ticks[0]) / file.division + 1);
  });
}

class OnsetSink : public render::OfflineSink {
 public:
  void Message(int, render::OfflinePosition at, const uint8_t* msg, size_t n, bool) override {
    AddNoteOns(std::vector<uint8_t>(msg, msg + n), at.timeUs, onsets);
  }
  void TickLength(render::OfflinePosition, uint64_t) override {}
  std::vector<Onset> onsets;
};

TEST_P(ClockPathsTest, OfflineRenderEventTimes) {
  OnsetSink sink;
  const render::OfflineResult result = render::RenderOffline(SongPath(true).c_str(), Plain(), sink);
  ASSERT_EQ(result.code, 0);
  ExpectExact(sink.onsets, [](size_t) { return 1.0; });
}

// Each block reaches the recording device with the time it fell due (the header's due time).
TEST_P(ClockPathsTest, RealTimeToTheRecorder) {
  ASSERT_EQ(TaktorLoad(kClient, SongPath(false).c_str()), 0);
  if (GetParam().spinTempo != 0) {
    ASSERT_EQ(TaktorSetWord(kClient, kPropSongTempo, GetParam().spinTempo), 0);
  }
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 4000000));
  std::vector<Onset> sent;
  for (const auto& m : MessagesFor(0)) {
    ASSERT_TRUE(m.dueUs != 0 || NoteEvents({m}).empty()) << "a note without its due time";
    AddNoteOns(m.bytes, m.dueUs, sent);
  }
  ExpectExact(sent, [](size_t) { return 1.0; });
}

// A song of ten minutes (tempo 184 at timebase 96, an immediate and a gradual change): every
// note-on of the .mid, read back through its tempo map, falls on the audio frame (44.1 kHz) at
// which the .wav export plays it (the render's event time), to the end of the song.
class LongSongTest : public PlaybackTest {};

TEST_F(LongSongTest, MidAndWavAgreeWithinAFrameAfterTenMinutes) {
  SongBuilder song;
  song.Timebase(96).Tempo(184);
  std::vector<Event> events;
  for (int i = 0; i < 1950; ++i) {
    if (i == 300) {
      events.push_back(Tempo(71, 0));
    }
    if (i == 900) {
      events.push_back(Tempo(64, 0, 1));
    }
    events.push_back(Note(static_cast<uint8_t>(40 + i % 40), 96, 48, 100));
  }
  song.Track(0).Channel(0).Events(events);
  const std::string path = song.WriteTemp(FixtureName());
  render::OfflineOptions options;
  options.resets = false;
  options.controlFiles = false;
  OnsetSink sink;
  ASSERT_EQ(render::RenderOffline(path.c_str(), options, sink).code, 0);

  const std::string out = configDir_ + "/long.mid";
  render::MidOptions mid;
  mid.mergePorts = true;
  ASSERT_TRUE(render::ExportMid(path, out, options, mid).written);
  SmfFile file;
  std::string error;
  ASSERT_TRUE(ReadSmfFile(out, &file, &error)) << error;
  std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick, us a quarter
  for (const SmfEvent& e : file.tracks[0]) {
    if (e.meta && e.metaType == 0x51) {
      tempos.push_back(
          {e.tick, uint32_t{e.metaData[0]} << 16 | uint32_t{e.metaData[1]} << 8 | e.metaData[2]});
    }
  }
  std::vector<Onset> midOnsets;
  size_t next = 0;
  long double us = 0;
  uint32_t at = 0, quarter = 500000;
  for (const SmfEvent& e : file.tracks.at(1)) {
    for (; next < tempos.size() && tempos[next].first <= e.tick; ++next) {
      us += (tempos[next].first - at) * static_cast<long double>(quarter) / file.division;
      at = tempos[next].first;
      quarter = tempos[next].second;
    }
    if (!e.meta) {
      AddNoteOns(e.message, us + (e.tick - at) * static_cast<long double>(quarter) / file.division,
                 midOnsets);
    }
  }
  ASSERT_EQ(midOnsets.size(), sink.onsets.size());
  ASSERT_GT(sink.onsets.back().us, 600e6L) << "ten minutes";
  auto frame = [](long double t) { return std::llround(t * 44100 / 1e6L); };
  for (size_t i = 0; i < midOnsets.size(); ++i) {
    ASSERT_LE(std::llabs(frame(midOnsets[i].us) - frame(sink.onsets[i].us)), 1) << "note " << i;
  }
  EXPECT_NEAR(static_cast<double>(midOnsets.back().us), static_cast<double>(sink.onsets.back().us),
              1.0);
}

INSTANTIATE_TEST_SUITE_P(Songs, ClockPathsTest, testing::ValuesIn(ClockSongs()),
                         [](const testing::TestParamInfo<ClockSong>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace taktor::test
