// The control files a song names, played on the software S-MPU: their prepared messages reach
// the module byte for byte and in order after the reset words, each followed by at least the
// pause the module needs, on the output of their port, and the song's first note only after
// them. A set-up larger than the word ring streams through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sequencer/control_to_ring.h"
#include "engine/song/control_file.h"
#include "tests/smpu/smpu_fixture.h"
#include "tests/support/data_set.h"

namespace taktor::test {
namespace {

using platform::testing::RecordedMessage;

class SmpuControlFilesTest : public SmpuEngineTest {
 protected:
  // A song in a folder of its own (48 ticks a quarter at 120), one note on port A at tick 1
  // and one on port B.
  int16_t LoadIn(SongBuilder& song, bool rcp3) {
    const std::string folder = Folder();
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0x00).Events({Note(60, 48, 24, 100)});
    song.Track(1).Channel(0x10).Events({Note(64, 48, 24, 100)});
    const std::string path = WriteFileAt(folder + (rcp3 ? "/song.g36" : "/song.rcp"),
                                         rcp3 ? song.BuildRcp3() : song.Build());
    return TaktorLoad(kSmpuClient, path.c_str());
  }

  std::string Folder() {
    if (folder_.empty()) {
      folder_ = MakeTempFolder(Name());
    }
    return folder_;
  }

  std::vector<RecordedMessage> On(int32_t device) const {
    std::vector<RecordedMessage> out;
    for (const auto& m : midi_.Messages()) {
      if (m.deviceId == device) {
        out.push_back(m);
      }
    }
    return out;
  }

  static bool IsNoteOn(const RecordedMessage& m) {
    return m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0;
  }

  bool PlayToFirstNotes(std::vector<int32_t> devices) {
    return AdvanceUntil([&] {
      for (int32_t d : devices) {
        bool any = false;
        for (const auto& m : On(d)) {
          any = any || IsNoteOn(m);
        }
        if (!any) {
          return false;
        }
      }
      return true;
    });
  }

  // The device's data sets must be the prepared messages of `port`, in order, each followed by
  // at least its pause (and not much more: the waits hold at a song tempo raised by a
  // quarter), the first note no sooner than the last pause's end.
  void CheckSent(int32_t device, int port) {
    SCOPED_TRACE("device " + std::to_string(device));
    const engine::ControlMessages& prepared = engine::LoadedControlMessages();
    std::vector<std::vector<uint8_t>> expected;
    std::vector<bool> resets;
    for (const auto& m : prepared.messages) {
      if (m.port != port) {
        continue;
      }
      expected.emplace_back(prepared.bytes.begin() + m.offset,
                            prepared.bytes.begin() + m.offset + m.size);
      resets.push_back(m.reset);
    }
    ASSERT_FALSE(expected.empty());
    const auto messages = On(device);
    std::vector<RecordedMessage> sets;
    uint32_t firstNoteMs = 0;
    for (const auto& m : messages) {
      if (IsDataSet(m.bytes)) {
        EXPECT_EQ(firstNoteMs, 0u) << "a data set after the first note";
        sets.push_back(m);
      } else if (IsNoteOn(m) && firstNoteMs == 0) {
        firstNoteMs = m.timeMs;
      }
    }
    ASSERT_EQ(sets.size(), expected.size());
    EXPECT_TRUE(resets.front());
    for (size_t i = 0; i < sets.size(); ++i) {
      ASSERT_EQ(sets[i].bytes, expected[i]) << "message " << i;
      const uint32_t gap = resets[i] ? engine::kControlResetGapMs : engine::kControlMessageGapMs;
      const uint32_t nextMs = i + 1 < sets.size() ? sets[i + 1].timeMs : firstNoteMs;
      EXPECT_GE(nextMs, sets[i].timeMs + gap) << "message " << i;
      if (i + 1 < sets.size()) {
        EXPECT_LE(nextMs, sets[i].timeMs + gap * 5 / 4 + 3) << "message " << i;
      }
    }
  }

  std::string folder_;
};

TEST_F(SmpuControlFilesTest, ACm6AndAGsdSetUpStreamPacedBeforeTheFirstNote) {
  ControlFileBuilder(ControlKind::kCm6).WriteIn(Folder(), "LA.CM6");
  ControlFileBuilder(ControlKind::kGsd).WriteIn(Folder(), "setup.gsd");  // named in capitals
  SongBuilder song;
  song.Cm6File("LA.CM6").GsdFile("SETUP.GSD");
  ASSERT_EQ(LoadIn(song, false), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  ASSERT_TRUE(PlayToFirstNotes({kOutA}));
  // More words than the ring holds: the CM6 set-up alone is about 11,500.
  ASSERT_GT(engine::LoadedControlMessages().bytes.size() / 2, engine::kSmpuRingWords);
  CheckSent(kOutA, 0);
  // The reset words come first; port B's output takes none of port A's set-up.
  const auto a = On(kOutA);
  ASSERT_FALSE(a.empty());
  EXPECT_FALSE(IsDataSet(a.front().bytes));
  for (const auto& m : On(kOutB)) {
    EXPECT_FALSE(IsDataSet(m.bytes));
  }
  ASSERT_TRUE(PlayToEnd());
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
}

TEST_F(SmpuControlFilesTest, Rcp3GsdBGoesToPortBsOutputUnlessPortBSharesPortA) {
  ControlFileBuilder(ControlKind::kGsd).WriteIn(Folder(), "A.GSD");
  ControlFileBuilder(ControlKind::kGsd).Set(0x20, {0x01}).WriteIn(Folder(), "B.GSD");
  SongBuilder song;
  song.TrackCount(36).GsdFile("A.GSD").GsdFileB("B.GSD");
  ASSERT_EQ(LoadIn(song, true), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  ASSERT_TRUE(PlayToFirstNotes({kOutA, kOutB}));
  CheckSent(kOutA, 0);
  CheckSent(kOutB, 1);
  ASSERT_EQ(TaktorStop(kSmpuClient, 1), 0);

  // Both ports on output A: port A's set-up alone.
  midi_.ClearMessages();
  ASSERT_EQ(PlaySmpu({DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_A}), 0);
  ASSERT_TRUE(PlayToFirstNotes({kOutA}));
  CheckSent(kOutA, 0);
  for (const auto& m : On(kOutB)) {
    EXPECT_FALSE(IsDataSet(m.bytes));
  }
}

TEST_F(SmpuControlFilesTest, SwitchedOffTheSongStartsAsASongWithoutThem) {
  ControlFileBuilder(ControlKind::kGsd).WriteIn(Folder(), "SETUP.GSD");
  SongBuilder song;
  song.GsdFile("SETUP.GSD");
  ASSERT_EQ(LoadIn(song, false), 0);
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_CONTROL_FILES, 0), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  ASSERT_TRUE(PlayToFirstNotes({kOutA}));
  for (const auto& m : midi_.Messages()) {
    EXPECT_FALSE(IsDataSet(m.bytes));
  }
  uint32_t firstNoteMs = 0;
  for (const auto& m : On(kOutA)) {
    if (IsNoteOn(m)) {
      firstNoteMs = m.timeMs;
      break;
    }
  }
  // Tick 1 at 120 and 48 a quarter, as without control files.
  EXPECT_NEAR(firstNoteMs, startMs_ + 10.4, 1.5);
}

}  // namespace
}  // namespace taktor::test
