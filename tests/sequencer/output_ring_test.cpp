// Ring room, wrap records, 3-byte records and the staging blocks that become MIDI block records.
#include "engine/sequencer/output_ring.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/sequencer/port_buffers.h"

namespace taktor::engine {
namespace {

using test::PortBuffers;

struct RoomCase {
  uint16_t read, write;
  uint16_t total, contiguous;
};

TEST(RingFreeTest, TotalAndContiguousRoomForIndexPairs) {
  const RoomCase cases[] = {
      {0, 0, 16383, 16383},  // empty, read at 0: the last byte stays free
      {5, 5, 16383, 16379},  // empty elsewhere: contiguous up to the end
      {0, 16383, 0, 0},      // full
      {100, 16380, 103, 4},  // room before the end and behind read
      {1, 16383, 1, 1},      // the one byte at the end
      {200, 100, 99, 99},    // write behind read
      {101, 100, 0, 0},      // full with write behind read
  };
  PortBuffers buffers;
  for (const RoomCase& c : cases) {
    buffers.SetIndices(0, c.read, c.write);
    RingRoom room = RingFree(buffers.Ring(0));
    EXPECT_EQ(room.total, c.total) << "read " << c.read << " write " << c.write;
    EXPECT_EQ(room.contiguous, c.contiguous) << "read " << c.read << " write " << c.write;
  }
}

struct EnsureCase {
  uint16_t read, write, n;
  bool ok;
  uint16_t writeAfter;
  bool wrapWritten;
};

TEST(RingEnsureTest, FitsWrapsOrRefuses) {
  const EnsureCase cases[] = {
      {0, 16383, 1, false, 16383, false},   // full ring
      {100, 16380, 10, true, 0, true},      // wrap, then 99 contiguous
      {1, 16383, 3, false, 16383, false},   // only one byte free in all
      {100, 16380, 4, true, 16380, false},  // fits exactly before the end
      {100, 16380, 99, true, 0, true},      // wrap and the room behind read is exactly enough
      // total room would do, but not behind read: the wrap is written and the ensure fails
      {100, 16380, 100, false, 0, true},
      {0, 16380, 3, true, 16380, false},  // read at 0: the end is the limit, no wrap
      {0, 16380, 4, false, 16380, false},
  };
  PortBuffers buffers;
  for (const EnsureCase& c : cases) {
    buffers.SetIndices(1, c.read, c.write);
    buffers.Ring(1).data[c.write] = 0;
    SCOPED_TRACE(testing::Message() << "read " << c.read << " write " << c.write << " n " << c.n);
    EXPECT_EQ(RingEnsure(buffers.Ring(1), c.n), c.ok);
    EXPECT_EQ(buffers.Ring(1).write.load(), c.writeAfter);
    EXPECT_EQ(buffers.Ring(1).data[c.write] == REC_WRAP, c.wrapWritten);
  }
}

TEST(RingEnsureTest, WrapLeavesContiguousRoomUpToRead) {
  PortBuffers buffers;
  buffers.SetIndices(0, 100, 16380);
  ASSERT_TRUE(RingEnsure(buffers.Ring(0), 10));
  EXPECT_EQ(RingFree(buffers.Ring(0)).contiguous, 99);
}

TEST(RingEnsureBothTest, FailsWhenEitherPortLacksRoom) {
  PortBuffers buffers;
  EXPECT_TRUE(RingEnsureBoth(3));
  buffers.SetIndices(1, 0, 16382);  // port B: one byte free
  EXPECT_FALSE(RingEnsureBoth(3));
  buffers.SetIndices(1, 0, 0);
  buffers.SetIndices(0, 0, 16382);
  EXPECT_FALSE(RingEnsureBoth(3));
}

TEST(RingPutTest, RecordsAreLittleEndianAndWriteWrapsToZero) {
  PortBuffers buffers;
  buffers.SetIndices(0, 200, 16381);
  RingPut3Word(0, REC_STEP_DELAY, 0x1234);
  OutputRing& ring = buffers.Ring(0);
  EXPECT_EQ(ring.data[16381], REC_STEP_DELAY);
  EXPECT_EQ(ring.data[16382], 0x34);
  EXPECT_EQ(ring.data[16383], 0x12);
  EXPECT_EQ(ring.write.load(), 0);

  RingPut3(0, REC_TEMPO, 32, 2);
  RingPut1(0, REC_PREROLL_END);
  EXPECT_EQ((std::vector<uint8_t>(ring.data, ring.data + 4)),
            (std::vector<uint8_t>{REC_TEMPO, 32, 2, REC_PREROLL_END}));
  EXPECT_EQ(ring.write.load(), 4);
}

// The bytes of the block record at `at` in the ring: length, reserved bytes and MIDI data.
std::vector<uint8_t> BlockRecordBytes(const OutputRing& ring, uint16_t at) {
  uint16_t n = ReadU16(ring.data + at + 1);
  return std::vector<uint8_t>(ring.data + at + kBlockHeaderSize,
                              ring.data + at + kBlockHeaderSize + n);
}

class BlockTest : public testing::Test {
 protected:
  void SetUp() override { BlocksBegin(); }
  PortBuffers buffers_;
};

TEST_F(BlockTest, EmptyBlockClosesWithoutRecord) {
  EXPECT_TRUE(BlockFlush(1));
  EXPECT_TRUE(BlockFlush(0));
  EXPECT_EQ(BlockState(0), BLOCK_CLOSED);
  EXPECT_EQ(BlockState(1), BLOCK_CLOSED);
  EXPECT_EQ(buffers_.Ring(0).write.load(), 0);
  EXPECT_EQ(buffers_.Ring(1).write.load(), 0);
  // A closed block stays closed and writes nothing either.
  EXPECT_TRUE(BlockFlush(0));
  EXPECT_EQ(buffers_.Ring(0).write.load(), 0);
}

TEST_F(BlockTest, RunningStatusDropsRepeatedStatusUntilAnExclusive) {
  const uint8_t exclusive[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  BlockChannelMessage(0, 0x90, 60, 100);
  BlockChannelMessage(0, 0x90, 64, 100);
  BlockChannelMessage(0, 0xC0, 5);
  BlockChannelMessage(0, 0xC0, 6);
  BlockChannelMessage(0, 0x90, 67, 0);
  BlockExclusive(0, exclusive, sizeof exclusive);
  BlockChannelMessage(0, 0x90, 67, 1);
  const std::vector<uint8_t> expected = {0x90, 60,   100,  64,   100,  0xC0, 5,    6,    0x90, 67,
                                         0,    0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 67,   1};
  ASSERT_TRUE(BlockFlush(0));
  const OutputRing& ring = buffers_.Ring(0);
  EXPECT_EQ(ring.data[0], REC_MIDI_BLOCK);
  EXPECT_EQ(BlockRecordBytes(ring, 0), expected);
  for (size_t i = 3; i < kBlockHeaderSize; ++i) {
    EXPECT_EQ(ring.data[i], 0) << "reserved byte " << i;
  }
  EXPECT_EQ(ring.write.load(), kBlockHeaderSize + expected.size());
  // Port B's block held nothing.
  EXPECT_EQ(buffers_.Ring(1).write.load(), 0);
}

TEST_F(BlockTest, RoomCountsUpToTheBlockSize) {
  const std::vector<uint8_t> filler(1021, 0x01);
  BlockExclusive(1, filler.data(), static_cast<uint16_t>(filler.size()));
  EXPECT_TRUE(BlockRoom(1, 3));
  EXPECT_FALSE(BlockRoom(1, 4));
  EXPECT_TRUE(BlockRoom(0, 1024));
  EXPECT_FALSE(BlockRoom(0, 1025));
}

TEST_F(BlockTest, CompleteBlockWaitsForRingRoomThenEntersWhole) {
  // 53 bytes free in ring A: not enough for a block of 45 + 10 bytes.
  buffers_.SetIndices(0, 54, 0);
  const std::vector<uint8_t> bytes(10, 0x42);
  BlockExclusive(0, bytes.data(), 10);
  EXPECT_FALSE(BlockFlush(0));
  EXPECT_EQ(BlockState(0), BLOCK_COMPLETE);
  EXPECT_EQ(buffers_.Ring(0).write.load(), 0);
  EXPECT_FALSE(BlockRetry(0));

  buffers_.Ring(0).read.store(56);  // the consumer moved on
  EXPECT_TRUE(BlockRetry(0));
  EXPECT_EQ(BlockState(0), BLOCK_CLOSED);
  EXPECT_EQ(buffers_.Ring(0).write.load(), 55);
  EXPECT_EQ(BlockRecordBytes(buffers_.Ring(0), 0), bytes);
  // Nothing pending any more.
  EXPECT_TRUE(BlockRetry(0));
  EXPECT_EQ(buffers_.Ring(0).write.load(), 55);
}

TEST_F(BlockTest, BlockRecordNeverCrossesTheRingEnd) {
  buffers_.SetIndices(1, 1000, 16360);
  BlockChannelMessage(1, 0xB3, 7, 100);
  ASSERT_TRUE(BlockFlush(1));
  const OutputRing& ring = buffers_.Ring(1);
  EXPECT_EQ(ring.data[16360], REC_WRAP);
  EXPECT_EQ(ring.data[0], REC_MIDI_BLOCK);
  EXPECT_EQ(BlockRecordBytes(ring, 0), (std::vector<uint8_t>{0xB3, 7, 100}));
  EXPECT_EQ(ring.write.load(), kBlockHeaderSize + 3);
}

TEST_F(BlockTest, BeginningOnePortKeepsTheOtherPortsBytes) {
  BlockChannelMessage(0, 0x90, 60, 1);
  BlockChannelMessage(1, 0x91, 61, 1);
  BlockBegin(1);
  EXPECT_EQ(buffers_.Block(1).count, 0);
  EXPECT_EQ(buffers_.Block(0).count, 3);
  // Running status starts afresh on the begun port.
  BlockChannelMessage(1, 0x91, 62, 1);
  EXPECT_EQ(buffers_.Block(1).count, 3);
}

}  // namespace
}  // namespace taktor::engine
