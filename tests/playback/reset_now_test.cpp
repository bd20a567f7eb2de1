// The release and reset messages sent at once: their bytes, the per-port masks, the device a
// port shares, the buffer limit and the pauses after the system exclusive resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sequencer/reset.h"
#include "tests/playback/device_helpers.h"
#include "tests/playback/playback_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

class ResetNowTest : public PlaybackTest {
 protected:
  void TearDown() override {
    ClosePorts();
    PlaybackTest::TearDown();
  }
};

// The note-off run for `count` strikes of `key`, in the chosen note-off form.
std::vector<uint8_t> NoteOffRun(uint8_t status, uint8_t key, uint8_t velocity, int count) {
  std::vector<uint8_t> out = {status};
  for (int i = 0; i < count; ++i) {
    out.insert(out.end(), {key, velocity});
  }
  return out;
}

TEST_F(ResetNowTest, StopSendsEveryChannelGroupWithTheControllerResetOnlyWhereMasked) {
  struct Case {
    uint32_t maskA, maskB;
  };
  const Case cases[] = {{0, 0},
                        {RESET_ALL_CONTROLLERS, 0},
                        {RESET_GM | RESET_GS, RESET_ALL_CONTROLLERS | RESET_GM | RESET_GS}};
  OpenPorts(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maskA) + "/" + std::to_string(c.maskB));
    midi_.ClearMessages();
    g_engine.portResetMask[0] = c.maskA;
    g_engine.portResetMask[1] = c.maskB;
    ASSERT_EQ(engine::ResetNow(engine::RESET_STOP, 0), 0);
    // A stop never sends the system resets, whatever the masks.
    EXPECT_EQ(midi_.BytesFor(0),
              ResetBytes::AllChannelGroups(0, (c.maskA & RESET_ALL_CONTROLLERS) != 0));
    EXPECT_EQ(midi_.BytesFor(1),
              ResetBytes::AllChannelGroups(0, (c.maskB & RESET_ALL_CONTROLLERS) != 0));
    EXPECT_EQ(time_.SleptMs(), 0u);
  }
}

TEST_F(ResetNowTest, SystemResetsPauseThreeHundredMillisecondsEach) {
  OpenPorts(0, 0);
  g_engine.portResetMask[0] = RESET_GM | RESET_GS;
  const uint32_t start = time_.NowMs();
  ASSERT_EQ(engine::ResetNow(engine::RESET_START, 0), 0);
  const auto messages = MessagesFor(0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].bytes, Concat({ResetBytes::AllChannelGroups(0, false), ResetBytes::Gm()}));
  EXPECT_EQ(messages[0].timeMs, start);
  EXPECT_EQ(messages[1].bytes, ResetBytes::Gs());
  EXPECT_EQ(messages[1].timeMs, start + 300);
  EXPECT_EQ(time_.SleptMs(), 600u);
}

TEST_F(ResetNowTest, NoteOffRunsUseTheChosenFormAndClearTheCounts) {
  struct Case {
    uint8_t status, velocity;
  };
  for (const Case& c : {Case{0x90, 0x00}, Case{0x80, 0x40}}) {
    SCOPED_TRACE(c.status);
    OpenPorts(0, 1);
    midi_.ClearMessages();
    g_engine.noteOffStatus = c.status;
    g_engine.noteOffVelocity = c.velocity;
    g_engine.noteCount[0][0][0x3C] = 2;  // struck by two tracks
    g_engine.noteCount[0][5][0x40] = 1;
    g_engine.noteCount[1][9][0x24] = 3;
    ASSERT_EQ(engine::ResetNow(engine::RESET_NOTE_OFFS, 0), 0);
    EXPECT_EQ(midi_.BytesFor(0), Concat({NoteOffRun(c.status, 0x3C, c.velocity, 2),
                                         NoteOffRun(c.status | 5, 0x40, c.velocity, 1)}));
    EXPECT_EQ(midi_.BytesFor(1), NoteOffRun(c.status | 9, 0x24, c.velocity, 3));
    EXPECT_EQ(g_engine.noteCount[0][0][0x3C], 0);
    EXPECT_EQ(g_engine.noteCount[1][9][0x24], 0);
    ClosePorts();
  }
}

TEST_F(ResetNowTest, RemembersTheSongsVolumesOnResume) {
  OpenPorts(0, 1);
  for (int p = 0; p < 2; ++p) {
    for (int ch = 0; ch < 16; ++ch) {
      g_engine.lastVolume[p][ch] = 0xFF;  // none sent
    }
  }
  g_engine.lastVolume[0][3] = 90;
  g_engine.lastVolume[1][15] = 0;
  ASSERT_EQ(engine::ResetNow(engine::RESET_CC_VOLUME, engine::kRememberedValue), 0);
  std::vector<uint8_t> a(16, 127), b(16, 127);
  a[3] = 90;
  b[15] = 0;
  EXPECT_EQ(midi_.BytesFor(0), ResetBytes::Volumes(a));
  EXPECT_EQ(midi_.BytesFor(1), ResetBytes::Volumes(b));
}

TEST_F(ResetNowTest, APortSharingTheDeviceOfPortAGetsNothing) {
  OpenPorts(2, 2);
  g_engine.noteCount[1][0][60] = 1;
  ASSERT_EQ(engine::ResetNow(engine::RESET_CC_VOLUME, 0), 0);
  const auto messages = MessagesFor(2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].bytes, ResetBytes::Volumes(0));
}

TEST_F(ResetNowTest, SkipsPortsWithoutDevice) {
  g_engine.noteCount[0][0][60] = 1;
  EXPECT_EQ(engine::ResetNow(engine::RESET_STOP, 0), 0);
  EXPECT_EQ(midi_.LongMsgCalls(), 0);
}

// The buffer is sent before a message that would not leave one byte of its 1,024 free; a
// note-off pair goes into a new buffer once 1,021 bytes are used, and that buffer starts with the
// run's status byte again.
TEST_F(ResetNowTest, SendsTheBufferJustBeforeItWouldOverflow) {
  using engine::RESET_CC_VOLUME;
  using engine::RESET_CHANNEL_PRESSURE;
  using engine::RESET_ITEM_GM;
  using engine::RESET_ITEM_GS;
  using engine::RESET_NOTE_OFFS;
  struct Notes {
    int ch, count;
  };
  struct Case {
    const char* name;
    uint32_t items;
    uint32_t mask;
    std::vector<Notes> notes;
    std::vector<size_t> sizes;
    uint32_t sleptMs;
  };
  const Case cases[] = {
      // Volume + run of 508: 3 + 1 + 1016 = 1020, channel 1's volume fits (1023).
      {"3-byte fits at 1020", RESET_CC_VOLUME | RESET_NOTE_OFFS, 0, {{0, 508}}, {1023, 42}, 0},
      // Run of 509 ends at 1022: channel 1's volume goes into the next buffer.
      {"3-byte sent at 1022", RESET_CC_VOLUME | RESET_NOTE_OFFS, 0, {{0, 509}}, {1022, 45}, 0},
      // The 510th note-off meets 1022: new buffer with status, pair, then 15 volumes.
      {"pair sent at 1022", RESET_CC_VOLUME | RESET_NOTE_OFFS, 0, {{0, 510}}, {1022, 48}, 0},
      // Channel 1's volume ends at 3 + 1 + 1014 + 3 = 1021: its note-off and status move on.
      {"pair with status sent at 1021",
       RESET_CC_VOLUME | RESET_NOTE_OFFS,
       0,
       {{0, 507}, {1, 1}},
       {1021, 45},
       0},
      // Run of 510 without volume ends at 1021: the pressure message fits (1023).
      {"2-byte fits at 1021",
       RESET_NOTE_OFFS | RESET_CHANNEL_PRESSURE,
       0,
       {{0, 510}},
       {1023, 30},
       0},
      {"2-byte sent at 1022",
       RESET_CC_VOLUME | RESET_NOTE_OFFS | RESET_CHANNEL_PRESSURE,
       0,
       {{0, 509}},
       {1022, 2 + 15 * 5},
       0},
      // GM after 1 + 1016 = 1017 bytes fits; after 1018 it does not.
      {"GM fits at 1017", RESET_NOTE_OFFS | RESET_ITEM_GM, RESET_GM, {{0, 508}}, {1023}, 300},
      {"GM sent at 1018",
       RESET_NOTE_OFFS | RESET_ITEM_GM,
       RESET_GM,
       {{0, 254}, {1, 254}},
       {1018, 6},
       300},
      // GS after 2 + 1010 = 1012 fits; after 1 + 1012 = 1013 it does not.
      {"GS fits at 1012",
       RESET_NOTE_OFFS | RESET_ITEM_GS,
       RESET_GS,
       {{0, 250}, {1, 255}},
       {1023},
       300},
      {"GS sent at 1013", RESET_NOTE_OFFS | RESET_ITEM_GS, RESET_GS, {{0, 506}}, {1013, 11}, 300},
  };
  OpenPorts(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    midi_.ClearMessages();
    const uint32_t sleptBefore = time_.SleptMs();
    g_engine.portResetMask[0] = c.mask;
    for (const Notes& n : c.notes) {
      SetSoundingNotes(0, n.ch, n.count);
    }
    ASSERT_EQ(engine::ResetNow(c.items, 0), 0);
    const auto messages = MessagesFor(0);
    std::vector<size_t> sizes;
    for (const auto& m : messages) {
      sizes.push_back(m.bytes.size());
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(time_.SleptMs() - sleptBefore, c.sleptMs);
    if (c.name == std::string("pair sent at 1022")) {
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_EQ(messages[1].bytes[0], 0x90) << "status byte written again after the send";
      EXPECT_EQ(messages[1].bytes[2], 0x00);
    }
  }
}

}  // namespace
}  // namespace taktor::test
