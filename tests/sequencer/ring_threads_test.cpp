// The ring between two threads: a consumer that reads while the producer appends sees only
// whole records, in order, with all their bytes.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/sequencer/output_ring.h"
#include "tests/sequencer/port_buffers.h"

namespace taktor::engine {
namespace {

constexpr uint32_t kRecords = 60000;

// Record i: a step delay carrying i, or every third one a block of (i % 200) + 1 bytes of i.
uint16_t BlockBytes(uint32_t i) {
  return static_cast<uint16_t>(i % 200 + 1);
}

void Produce() {
  std::vector<uint8_t> bytes(256);
  for (uint32_t i = 0; i < kRecords; ++i) {
    if (i % 3 == 0) {
      bytes.assign(BlockBytes(i), static_cast<uint8_t>(i));
      BlocksBegin();
      BlockExclusive(0, bytes.data(), BlockBytes(i));
      while (!BlockFlush(0)) {
        std::this_thread::yield();
      }
    } else {
      while (!RingEnsure(*g_engine.outputRing[0], 3)) {
        std::this_thread::yield();
      }
      RingPut3Word(0, REC_STEP_DELAY, static_cast<uint16_t>(i));
    }
  }
}

// Returns the number of records that arrived intact and in order.
uint32_t Consume(OutputRing& ring) {
  uint32_t good = 0;
  uint16_t read = 0;
  for (uint32_t i = 0; i < kRecords;) {
    const uint16_t write = ring.write.load(std::memory_order_acquire);
    if (read == write) {
      std::this_thread::yield();
      continue;
    }
    const uint8_t* record = ring.data + read;
    size_t size = 3;
    if (record[0] == REC_WRAP) {
      read = 0;
      ring.read.store(read, std::memory_order_release);
      continue;
    }
    bool intact;
    if (i % 3 == 0) {
      const uint16_t n = ReadU16(record + 1);
      intact = record[0] == REC_MIDI_BLOCK && n == BlockBytes(i);
      for (uint16_t b = 0; intact && b < n; ++b) {
        intact = record[kBlockHeaderSize + b] == static_cast<uint8_t>(i);
      }
      size = kBlockHeaderSize + n;
    } else {
      intact = record[0] == REC_STEP_DELAY && ReadU16(record + 1) == static_cast<uint16_t>(i);
    }
    if (!intact) {
      return good;
    }
    ++good;
    ++i;
    read = static_cast<uint16_t>((read + size) % kRingDataSize);
    ring.read.store(read, std::memory_order_release);
  }
  return good;
}

TEST(RingThreadsTest, ConsumerSeesOnlyWholeRecordsInOrder) {
  test::PortBuffers buffers;
  uint32_t good = 0;
  std::thread consumer([&] { good = Consume(buffers.Ring(0)); });
  Produce();
  consumer.join();
  EXPECT_EQ(good, kRecords);
}

}  // namespace
}  // namespace taktor::engine
