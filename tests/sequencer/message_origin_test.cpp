// Message origins: with the hook set, every message of every block comes announced with the
// track that wrote it, block by block, so an export can keep the song's tracks apart.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_state.h"
#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using engine::MessageOrigin;

// The announced tracks of each port, one list per block in ring order.
struct Origins {
  std::vector<std::vector<int>> blocks[2];
  std::vector<int> open[2];
  static void Hook(void* user, int port, int track) {
    auto* self = static_cast<Origins*>(user);
    if (track == MessageOrigin::kBlockEnd) {
      self->blocks[port].push_back(self->open[port]);
      self->open[port].clear();
    } else {
      self->open[port].push_back(track);
    }
  }
};

class MessageOriginTest : public InterpreterTest {
 protected:
  void TearDown() override {
    g_engine.messageOrigin = {};
    InterpreterTest::TearDown();
  }
};

TEST_F(MessageOriginTest, EveryMessageIsAnnouncedWithItsTrackBlockByBlock) {
  // Each track plays on a channel of its own, so a message's channel tells its track; tracks 0
  // and 1 strike and end notes at the same instants, and track 2 is on port B.
  SongBuilder song;
  song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7});
  song.Track(0).Channel(0).Events(
      {ControlChange(7, 100), Note(60, 12, 6, 100), Note(62, 12, 12, 100), Cmd(0x90, 4)});
  song.Track(1).Channel(1).Events({Note(48, 12, 6, 90), Note(50, 12, 12, 90)});
  song.Track(2).Channel(0x12).Events({Note(36, 6, 30, 80), ControlChange(10, 64, 6)});
  Load(song, "origins");
  Origins origins;
  g_engine.messageOrigin.hook = &Origins::Hook;
  g_engine.messageOrigin.user = &origins;
  const RunResult run = Run();
  ASSERT_TRUE(run.finished);

  const int channelOfTrack[] = {0, 1, 2};
  size_t block[2] = {0, 0};
  size_t messages = 0;
  for (const OutputEntry& entry : run.entries) {
    if (entry.kind != EntryKind::kMidi) {
      continue;
    }
    const int port = entry.port;
    ASSERT_LT(block[port], origins.blocks[port].size()) << "a block without its origins";
    const std::vector<int>& tracks = origins.blocks[port][block[port]++];
    const std::vector<TimedMessage> split = SplitMessages({entry});
    ASSERT_EQ(split.size(), tracks.size()) << "tick " << entry.tick;
    for (size_t i = 0; i < split.size(); ++i) {
      ASSERT_GE(tracks[i], 0);
      ASSERT_LE(tracks[i], 2);
      if (split[i].bytes[0] == 0xF0) {
        EXPECT_EQ(tracks[i], 0) << "the exclusive";
      } else {
        EXPECT_EQ(split[i].bytes[0] & 0x0F, channelOfTrack[tracks[i]]) << "tick " << entry.tick;
      }
      ++messages;
    }
  }
  EXPECT_EQ(block[0], origins.blocks[0].size());
  EXPECT_EQ(block[1], origins.blocks[1].size());
  EXPECT_EQ(messages, 13u);
}

}  // namespace
}  // namespace taktor::test
