// Long messages: the bounded retries on a busy device and the wait until it lets go of the bytes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequencer/reset.h"
#include "tests/playback/device_helpers.h"
#include "tests/playback/playback_fixture.h"

namespace taktor::test {
namespace {

using SendLongMessageTest = PlaybackTest;

// Two note-ons in running status: the second key and velocity pair follows without a status byte
// of its own.
const std::vector<uint8_t> kBlock = {0x90, 0x3C, 0x40, 0x3E, 0x40};

TEST_F(SendLongMessageTest, RetriesNotReadyAtMostHundredCallsInAll) {
  struct Case {
    int notReady;
    int expectedCalls;
    bool delivered;
  };
  // The limit counts calls, not retries: 99 refusals leave the 100th call to deliver the block,
  // while 100 refusals use up every call and the block is dropped.
  const Case cases[] = {
      {0, 1, true}, {1, 2, true}, {99, 100, true}, {100, 100, false}, {250, 100, false}};
  OpenPorts(0, 0);
  // One header serves all the cases, so each send has to hand it back unprepared before the next
  // one prepares it again.
  platform::MidiHeader header;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notReady);
    midi_.ClearMessages();
    midi_.SetNotReady(c.notReady);
    const int callsBefore = midi_.LongMsgCalls();
    engine::SendLongMessage(engine::g_engine.midiOutHandle[0], &header, kBlock.data(),
                            static_cast<uint32_t>(kBlock.size()));
    EXPECT_EQ(midi_.LongMsgCalls() - callsBefore, c.expectedCalls);
    EXPECT_EQ(midi_.BytesFor(0), c.delivered ? kBlock : std::vector<uint8_t>{});
    // Checked for the dropped blocks too: giving up must still undo the prepare.
    EXPECT_EQ(header.flags & platform::kHeaderPrepared, 0u) << "left prepared";
    // The case of 250 leaves 150 refusals unused; they must not reach later sends.
    midi_.SetNotReady(0);
  }
  ClosePorts();
}

TEST_F(SendLongMessageTest, WaitsWhileStillPlayingSleepingBetweenTries) {
  OpenPorts(0, 0);
  platform::MidiHeader header;
  for (const int stillPlaying : {0, 1, 7}) {
    SCOPED_TRACE(stillPlaying);
    midi_.SetStillPlaying(stillPlaying);
    const uint32_t sleptBefore = time_.SleptMs();
    engine::SendLongMessage(engine::g_engine.midiOutHandle[0], &header, kBlock.data(),
                            static_cast<uint32_t>(kBlock.size()));
    // Each answer of still playing costs one sleep of 1 ms: 7 answers give 7 ms, and none gives no
    // sleep at all.
    EXPECT_EQ(time_.SleptMs() - sleptBefore, static_cast<uint32_t>(stillPlaying));
    EXPECT_EQ(header.flags & platform::kHeaderPrepared, 0u);
  }
  ClosePorts();
}

TEST_F(SendLongMessageTest, GivesUpOnADeviceThatNeverFinishes) {
  OpenPorts(0, 0);
  platform::MidiHeader header;
  midi_.SetStillPlaying(1000000);
  engine::SendLongMessage(engine::g_engine.midiOutHandle[0], &header, kBlock.data(),
                          static_cast<uint32_t>(kBlock.size()));
  // Bounded: about a second of tries, not the device's million.
  EXPECT_GT(time_.SleptMs(), 0u);
  EXPECT_LE(time_.SleptMs(), 2000u);
  // The device took the block once; only the wait for its release was given up, so nothing is sent
  // twice.
  EXPECT_EQ(midi_.BytesFor(0), kBlock);
  midi_.SetStillPlaying(0);
  ClosePorts();
}

TEST_F(SendLongMessageTest, SkipsTheBlockWhenThePrepareFails) {
  platform::MidiHeader header;
  // This test opens no port, so the handle belongs to no open device and the prepare is refused.
  const uint16_t closedDevice = 0x77;
  engine::SendLongMessage(closedDevice, &header, kBlock.data(),
                          static_cast<uint32_t>(kBlock.size()));
  // Not even one try: an unprepared header must never reach the device.
  EXPECT_EQ(midi_.LongMsgCalls(), 0);
  EXPECT_TRUE(midi_.Messages().empty());
}

}  // namespace
}  // namespace taktor::test
