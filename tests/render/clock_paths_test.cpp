// Every output times a song alike, to the microsecond: the .mid export read back through its
// tempo map, the offline render's event times, and real-time playback to the recording devices
// on the manual clock, each against the exact times of the song's written tempo. Times are
// compared from the first note-on on, so that where each path puts its start (pre-roll, first
// tick) does not count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/mid_export.h"
#include "engine/render/offline_render.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/clock_songs.h"
#include "tests/support/smf_reader.h"

namespace taktor::test {
namespace {

struct Onset {
  uint8_t key;
  long double us;
};

// The note-ons of a MIDI byte stream (running status within it), each at `us`.
void AddNoteOns(const std::vector<uint8_t>& bytes, long double us, std::vector<Onset>& out) {
  uint8_t status = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] & 0x80) {
      status = bytes[i++];
      continue;
    }
    const uint8_t kind = status & 0xF0;
    const size_t data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (status == 0 || status >= 0xF0 || i + data > bytes.size()) {
      ++i;
      continue;
    }
    if (kind == 0x90 && bytes[i + 1] != 0) out.push_back({bytes[i], us});
    i += data;
  }
}

class ClockPathsTest : public PlaybackTest, public ::testing::WithParamInterface<ClockSong> {
 protected:
  // The reference against what a path sent: the same keys in the same order, and each time
  // from the first note-on within `toleranceUs(i)` of the exact one.
  template <typename Tolerance>
  void ExpectExact(const std::vector<Onset>& sent, Tolerance toleranceUs) {
    const ClockSong& song = GetParam();
    const std::vector<long double> exact = ExactNoteOnUs(song);
    const std::vector<uint8_t> keys = NoteOnKeys(song);
    ASSERT_EQ(sent.size(), exact.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "note-on " << i);
      ASSERT_EQ(sent[i].key, keys[i]);
      const long double want = exact[i] - exact[0];
      const long double got = sent[i].us - sent[0].us;
      EXPECT_LE(std::fabs(static_cast<double>(got - want)), toleranceUs(i))
          << "sent at " << static_cast<double>(got) << " us, exact " << static_cast<double>(want);
    }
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
      if (t.tick >= tick) break;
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
      if (!e.meta) AddNoteOns(e.message, usAt(e.tick), sent);
      if (sent.size() != before) ticks.push_back(e.tick);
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

INSTANTIATE_TEST_SUITE_P(Songs, ClockPathsTest, testing::ValuesIn(ClockSongs()),
                         [](const testing::TestParamInfo<ClockSong>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace taktor::test
