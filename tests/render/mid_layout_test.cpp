// The .mid layouts carry the same messages on the same ports: one file track per song track and
// port it plays on, or one per port merged (--merge-ports). Over generated songs whose tracks
// change port by their channel byte and by command E6 (both ways), every port holds the same
// messages at the same ticks in either layout.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_state.h"
#include "engine/render/mid_export.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/support/song_dice.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::test {
namespace {

using PortTick = std::map<std::pair<int, uint32_t>, std::multiset<std::vector<uint8_t>>>;

class MidLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-layout-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", folder_.c_str(), 1);
    time_.Install();
    midi_.Install();
    ASSERT_EQ(TaktorOpen(0x0A02, 0), 0);
  }
  void TearDown() override {
    TaktorClose(0x0A02);
    engine::ResetEngineState();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The file's messages by port (its tracks' FF 21) and tick; the names of its tracks.
  static PortTick ByPortAndTick(const SmfFile& file, std::vector<std::string>* names) {
    PortTick out;
    for (size_t t = 1; t < file.tracks.size(); ++t) {
      int port = -1;
      for (const SmfEvent& ev : file.tracks[t]) {
        if (ev.meta && ev.metaType == 0x21) {
          port = ev.metaData.at(0);
        }
        if (ev.meta && ev.metaType == 0x03 && names != nullptr) {
          names->emplace_back(ev.metaData.begin(), ev.metaData.end());
        }
        if (!ev.meta) {
          out[{port, ev.tick}].insert(ev.message);
        }
      }
    }
    return out;
  }

  SmfFile Export(const std::string& song, bool merge) {
    const std::string out = folder_ + (merge ? "/merged.mid" : "/split.mid");
    render::OfflineOptions options;
    options.maxTicks = 4000;
    options.maxMessages = 4000;
    render::MidOptions mid;
    mid.mergePorts = merge;
    const render::MidExportResult result = render::ExportMid(song, out, options, mid);
    SmfFile file;
    std::string error;
    EXPECT_TRUE(result.written) << result.error;
    EXPECT_TRUE(ReadSmfFile(out, &file, &error)) << error;
    return file;
  }

  platform::testing::ManualTime time_{1000};
  platform::testing::RecordingMidiOut midi_{time_};
  std::string folder_;
};

TEST_F(MidLayoutTest, EveryMessageSitsOnItsPortInBothLayouts) {
  int songsChangingPort = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    SongDice dice(seed);
    const std::string path = dice.Song().WriteTemp("layout-" + std::to_string(seed));
    const SmfFile merged = Export(path, true);
    const SmfFile split = Export(path, false);
    std::vector<std::string> names;
    const PortTick perTrack = ByPortAndTick(split, &names);
    ASSERT_EQ(perTrack, ByPortAndTick(merged, nullptr));
    for (const std::string& name : names) {
      if (name.find(" (port B)") != std::string::npos) {
        ++songsChangingPort;
        break;
      }
    }
  }
  EXPECT_GT(songsChangingPort, 60) << "most generated songs have a track on both ports";
}

// A track that moves to port B by E6 and back by its channel: its messages on each port go to a
// file track of that port, named after the song track with the port.
TEST_F(MidLayoutTest, ATrackOnBothPortsBecomesATrackPerPort) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Comment("Strings").Channel(0x02).Events({Note(60, 4, 2, 100), Cmd(0xE6, 0, 20),
                                                         Note(62, 4, 2, 100), Cmd(0xE6, 0, 3),
                                                         Note(64, 4, 2, 100)});
  const SmfFile split = Export(song.WriteTemp("layout-strings"), false);
  std::map<std::string, std::pair<int, std::vector<uint8_t>>> tracks;  // name: port, keys
  for (size_t t = 1; t < split.tracks.size(); ++t) {
    std::string name;
    int port = -1;
    std::vector<uint8_t> keys;
    for (const SmfEvent& ev : split.tracks[t]) {
      if (ev.meta && ev.metaType == 0x03) {
        name.assign(ev.metaData.begin(), ev.metaData.end());
      }
      if (ev.meta && ev.metaType == 0x21) {
        port = ev.metaData.at(0);
      }
      if (!ev.meta && (ev.message[0] & 0xF0) == 0x90 && ev.message[2] != 0) {
        keys.push_back(ev.message[1]);
      }
    }
    tracks[name] = {port, keys};
  }
  using Track = std::pair<int, std::vector<uint8_t>>;
  EXPECT_EQ(tracks["Strings (port A)"], (Track{0, {60, 64}}));
  EXPECT_EQ(tracks["Strings (port B)"], (Track{1, {62}}));
}

}  // namespace
}  // namespace taktor::test
