// The control files a song names, in a .mid export: the data sets at the ticks their pacing
// implies, before the song, on the port their file is for; left out when asked.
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
#include "tests/support/data_set.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

struct Placed {
  uint32_t tick;
  uint8_t port;  // from the track's port meta event
  std::vector<uint8_t> bytes;
};

class ControlFilesExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-control-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    time_.Install();
    midi_.Install();
    ASSERT_EQ(TaktorOpen(0x0A02, 0), 0);
    folder_ = MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    TaktorClose(0x0A02);
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::filesystem::remove_all(configDir_);
  }

  // An RCP song at 120 beats a minute, timebase 48 (a tick of 10,417 us: a 20 ms pause is
  // 1.92 ticks), with a note on each port.
  std::string WriteSong(SongBuilder& song, const std::string& name) {
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0x00).Events({Note(60, 48, 40, 100)});
    song.Track(1).Channel(0x10).Events({Note(64, 48, 40, 100)});
    return WriteFileAt(folder_ + "/" + name, song.Build());
  }

  std::vector<uint8_t> Export(const std::string& song, const render::OfflineOptions& options) {
    const std::string out = folder_ + "/out.mid";
    const render::MidExportResult result = render::ExportMid(song, out, options);
    EXPECT_TRUE(result.written) << result.error;
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Every message of the file with its tick and port, in tick order (stable per track).
  static std::vector<Placed> Messages(const std::vector<uint8_t>& bytes) {
    SmfFile file;
    std::string error;
    EXPECT_TRUE(ReadSmf(bytes, &file, &error)) << error;
    std::vector<Placed> out;
    for (const auto& track : file.tracks) {
      uint8_t port = 0;
      for (const SmfEvent& e : track) {
        if (e.meta && e.metaType == 0x21 && !e.metaData.empty()) {
          port = e.metaData[0];
        }
        if (!e.meta) {
          out.push_back({e.tick, port, e.message});
        }
      }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Placed& a, const Placed& b) { return a.tick < b.tick; });
    return out;
  }

  std::string configDir_;
  std::string folder_;
  platform::testing::ManualTime time_;
  platform::testing::RecordingMidiOut midi_{time_};
};

TEST_F(ControlFilesExportTest, DataSetsComePacedInTicksBeforeTheSongWithCorrectChecksums) {
  ControlFileBuilder(ControlKind::kCm6).WriteIn(folder_, "la.cm6");
  ControlFileBuilder(ControlKind::kGsd).WriteIn(folder_, "SETUP.GSD");
  SongBuilder song;
  song.Cm6File("LA.CM6").GsdFile("setup.gsd");
  const std::vector<Placed> messages = Messages(Export(WriteSong(song, "both.rcp"), {}));

  std::vector<Placed> sets;
  for (const Placed& m : messages) {
    if (IsDataSet(m.bytes)) {
      sets.push_back(m);
    }
  }
  ASSERT_GT(sets.size(), 30u);
  // The CM6 file (the header's first name), then the GSD file, each from its reset on.
  EXPECT_EQ(sets.front().tick, 0u);
  EXPECT_TRUE(IsControlReset(sets.front().bytes));
  EXPECT_EQ(sets.front().bytes[3], 0x16);
  size_t resets = 0;
  uint8_t model = 0x16;
  for (size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE(i);
    DataSet set{};
    ASSERT_TRUE(ReadDataSet(sets[i].bytes, &set));
    EXPECT_LE(set.data.size(), 256u);
    EXPECT_EQ(sets[i].port, 0);
    if (set.reset) {
      ++resets;
      model = set.model;
    }
    EXPECT_EQ(set.model, model);
    // A pause of 20 ms is two ticks, 50 ms after a reset five: rounding never makes it shorter.
    if (i + 1 < sets.size()) {
      const uint32_t least = set.reset ? 5 : 2;
      EXPECT_GE(sets[i + 1].tick, sets[i].tick + least);
      EXPECT_LE(sets[i + 1].tick, sets[i].tick + least + 1);
    }
  }
  EXPECT_EQ(resets, 2u);
  EXPECT_EQ(model, 0x42);
  // The song's notes, on both ports, after the last data set and its pause.
  for (const Placed& m : messages) {
    if (!IsDataSet(m.bytes)) {
      EXPECT_GE(m.tick, sets.back().tick + 2) << int(m.bytes[0]);
    }
  }
}

// An RCP3.0 song names a GSD file for each port: both are kept, each on its port, also when no
// track plays on port B (the module there is set up all the same), in either layout.
TEST_F(ControlFilesExportTest, TheGsdFileForPortBIsKeptWhenNoTrackPlaysThere) {
  ControlFileBuilder(ControlKind::kGsd).WriteIn(folder_, "A.GSD");
  ControlFileBuilder(ControlKind::kGsd).Set(0x20, {0x01}).WriteIn(folder_, "B.GSD");
  SongBuilder song;
  song.Timebase(48).Tempo(120).GsdFile("A.GSD").GsdFileB("B.GSD");
  song.Track(0).Channel(0x00).Events({Note(60, 48, 40, 100)});
  const std::string path = WriteFileAt(folder_ + "/two.g36", song.BuildRcp3());
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merged" : "per track");
    const std::string out = folder_ + "/out.mid";
    render::MidOptions mid;
    mid.mergePorts = merge;
    ASSERT_TRUE(render::ExportMid(path, out, {}, mid).written);
    std::ifstream in(out, std::ios::binary);
    const std::vector<Placed> messages =
        Messages({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    size_t sets[2] = {0, 0};
    std::vector<uint8_t> tune[2];
    for (const Placed& m : messages) {
      DataSet set{};
      if (IsDataSet(m.bytes) && ReadDataSet(m.bytes, &set)) {
        ++sets[m.port];
        if (set.address == 0x400000) {
          tune[m.port] = set.data;
        }
      }
    }
    EXPECT_EQ(sets[0], sets[1]);
    EXPECT_GT(sets[1], 0u);
    ASSERT_FALSE(tune[1].empty());
    EXPECT_EQ(tune[1][0], 0x01) << "port B's file on port B";
    EXPECT_NE(tune[0][0], 0x01);
  }
}

TEST_F(ControlFilesExportTest, LeftOutTheyLeaveTheFileOfASongThatNamesNone) {
  ControlFileBuilder(ControlKind::kGsd).WriteIn(folder_, "SETUP.GSD");
  SongBuilder named;
  named.GsdFile("SETUP.GSD");
  SongBuilder plain;
  const std::string namedPath = WriteSong(named, "named.rcp");
  const std::string plainPath = WriteSong(plain, "plain.rcp");
  render::OfflineOptions without;
  without.controlFiles = false;
  const std::vector<uint8_t> left = Export(namedPath, without);
  EXPECT_EQ(left, Export(plainPath, {}));
  EXPECT_NE(left, Export(namedPath, {}));
  // With the resets too, the data sets follow the reset pre-roll.
  render::OfflineOptions resets;
  resets.resets = true;
  const std::vector<Placed> messages = Messages(Export(namedPath, resets));
  size_t firstSet = messages.size();
  for (size_t i = 0; i < messages.size() && firstSet == messages.size(); ++i) {
    if (IsDataSet(messages[i].bytes)) {
      firstSet = i;
    }
  }
  ASSERT_LT(firstSet, messages.size());
  EXPECT_GT(messages[firstSet].tick, 0u);
  EXPECT_EQ(messages[0].bytes, (std::vector<uint8_t>{0xB0, 0x07, 0x00}));
}

}  // namespace
}  // namespace taktor::test
