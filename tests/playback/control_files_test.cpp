// The control files a song names, on real-time play: after the reset pre-roll, paced as modules
// need them, each on its port, and the song's first note only once they are out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/playback/playback_fixture.h"
#include "tests/support/data_set.h"
#include "tests/support/log_capture.h"

namespace taktor::test {
namespace {

constexpr uint32_t kGapMs = 20;
constexpr uint32_t kResetGapMs = 50;

class ControlFilesPlaybackTest : public PlaybackTest {
 protected:
  // A song in a folder of its own, with one note on each port the song uses.
  std::string WriteSong(SongBuilder& song, bool rcp3, const std::string& folder) {
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0x00).Events({Note(60, 48, 40, 100)});
    song.Track(1).Channel(0x10).Events({Note(64, 48, 40, 100)});
    return WriteFileAt(folder + (rcp3 ? "/song.g36" : "/song.rcp"),
                       rcp3 ? song.BuildRcp3() : song.Build());
  }

  // Plays until each device's first note; returns that device's messages.
  std::vector<platform::testing::RecordedMessage> PlayToFirstNotes(
      const std::vector<int16_t>& ids) {
    EXPECT_EQ(Play(ids), 0);
    EXPECT_TRUE(AdvanceUntil([&] {
      for (int16_t id : ids) {
        if (NoteEvents(MessagesFor(id)).empty()) return false;
      }
      return true;
    }));
    return MessagesFor(ids[0]);
  }

  // The device's data sets come after its reset pre-roll, each reset followed by 50 ms and
  // every other message by 20 ms before the next one; the song's first note comes no sooner
  // (later when the other port's set-up lasts longer). Returns the
  // models of the data sets in order.
  std::vector<uint8_t> CheckPacing(int16_t id) {
    SCOPED_TRACE("device " + std::to_string(id));
    const auto messages = MessagesFor(id);
    std::vector<uint8_t> models;
    size_t first = messages.size();
    for (size_t i = 0; i < messages.size(); ++i) {
      if (IsDataSet(messages[i].bytes)) {
        if (first == messages.size()) {
          first = i;
        }
        models.push_back(messages[i].bytes[3]);
      }
    }
    EXPECT_GE(first, 1u) << "the reset pre-roll comes first";
    const uint32_t firstNoteMs = NoteEvents(messages).at(0).timeMs;
    for (size_t i = first; i < messages.size() && IsDataSet(messages[i].bytes); ++i) {
      const uint32_t gap = IsControlReset(messages[i].bytes) ? kResetGapMs : kGapMs;
      const bool last = i + 1 == messages.size() || !IsDataSet(messages[i + 1].bytes);
      const uint32_t nextMs = last ? firstNoteMs : messages[i + 1].timeMs;
      EXPECT_GE(nextMs, messages[i].timeMs + gap) << i;
      if (!last) {
        EXPECT_LE(nextMs, messages[i].timeMs + gap + Interval()) << i;
      }
    }
    return models;
  }
};

// A GSD file's messages: a reset; master tune, volume, key shift and pan (4), reverb (7) and
// chorus (8) parameters one each; the voice reserve; 16 part blocks of two messages; two drum
// maps of four parameters in two halves.
constexpr size_t kGsdMessages = 1 + 4 + 7 + 8 + 1 + 16 * 2 + 2 * 4 * 2;

TEST_F(ControlFilesPlaybackTest, TheGsdFileGoesOutPacedAfterTheResetsAndBeforeTheFirstNote) {
  const std::string folder = MakeTempFolder(FixtureName());
  ControlFileBuilder(ControlKind::kGsd).WriteIn(folder, "setup.gsd");  // named in capitals
  SongBuilder song;
  song.GsdFile("SETUP.GSD");
  ASSERT_EQ(TaktorLoad(kClient, WriteSong(song, false, folder).c_str()), 0);
  const auto messages = PlayToFirstNotes({0});
  const std::vector<uint8_t> models = CheckPacing(0);
  EXPECT_EQ(models, std::vector<uint8_t>(kGsdMessages, 0x42));
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
}

TEST_F(ControlFilesPlaybackTest, Rcp3FilesSendGsdAOnPortAGsdBOnPortBAndTheCm6FileOnPortA) {
  const std::string folder = MakeTempFolder(FixtureName());
  ControlFileBuilder(ControlKind::kGsd).WriteIn(folder, "A.GSD");
  ControlFileBuilder(ControlKind::kGsd).Set(0x20, {0x01}).WriteIn(folder, "B.GSD");
  ControlFileBuilder(ControlKind::kCm6).WriteIn(folder, "LA.CM6");
  SongBuilder song;
  song.TrackCount(36).GsdFile("A.GSD").GsdFileB("B.GSD").Cm6File("LA.CM6");
  ASSERT_EQ(TaktorLoad(kClient, WriteSong(song, true, folder).c_str()), 0);
  PlayToFirstNotes({0, 1});
  const std::vector<uint8_t> a = CheckPacing(0);
  const std::vector<uint8_t> b = CheckPacing(1);
  // Port A: the CM6 file as the header lists it first, then the GSD file.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.front(), 0x16);
  EXPECT_EQ(a.back(), 0x42);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
  EXPECT_EQ(b, std::vector<uint8_t>(kGsdMessages, 0x42));
  // Both ports reach the song together: their first notes are one instant.
  EXPECT_EQ(NoteEvents(MessagesFor(0)).at(0).timeMs, NoteEvents(MessagesFor(1)).at(0).timeMs);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
}

TEST_F(ControlFilesPlaybackTest, AMissingOrMalformedFileIsOneWarningAndTheSongPlaysWithoutIt) {
  const std::string folder = MakeTempFolder(FixtureName());
  ControlFileBuilder(ControlKind::kGsd).Size(100).WriteIn(folder, "BAD.CM6");
  SongBuilder song;
  song.GsdFile("NOPE.GSD").Cm6File("BAD.CM6");
  ASSERT_EQ(TaktorLoad(kClient, WriteSong(song, false, folder).c_str()), 0);
  LogCapture log;
  const auto messages = PlayToFirstNotes({0});
  for (const auto& m : messages) {
    EXPECT_FALSE(IsDataSet(m.bytes));
  }
  EXPECT_NE(log.Text().find("warning: control file NOPE.GSD (GSD, port A) is not in the song's "
                            "folder"),
            std::string::npos)
      << log.Text();
  EXPECT_NE(log.Text().find("warning: control file BAD.CM6 (CM6, port A) is a GSD file"),
            std::string::npos)
      << log.Text();
  // Read once for the loaded song: a second play warns no more.
  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  const size_t before = log.Text().size();
  PlayToFirstNotes({0});
  EXPECT_EQ(log.Text().size(), before);
}

TEST_F(ControlFilesPlaybackTest, TheSwitchLeavesThemOutAndTheSongStartsAfterTheResetsAlone) {
  const std::string folder = MakeTempFolder(FixtureName());
  ControlFileBuilder(ControlKind::kGsd).WriteIn(folder, "SETUP.GSD");
  SongBuilder song;
  song.GsdFile("SETUP.GSD");
  ASSERT_EQ(TaktorLoad(kClient, WriteSong(song, false, folder).c_str()), 0);
  uint16_t on = 0;
  ASSERT_EQ(TaktorGetWord(kClient, PROP_CONTROL_FILES, &on), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(TaktorSetWord(kClient, PROP_CONTROL_FILES, 2), ERR_OUT_OF_RANGE);
  ASSERT_EQ(TaktorSetWord(kClient, PROP_CONTROL_FILES, 0), 0);
  const auto messages = PlayToFirstNotes({0});
  for (const auto& m : messages) {
    EXPECT_FALSE(IsDataSet(m.bytes));
  }
  // The reset pre-roll alone: the song follows its volume block sooner than any data set could.
  EXPECT_LT(NoteEvents(messages).at(0).timeMs, messages.at(1).timeMs + kResetGapMs);
}

}  // namespace
}  // namespace taktor::test
