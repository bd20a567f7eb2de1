// The ring between one producer and one consumer: every slot usable, runs that cross the end of
// the storage come out whole and in order, nothing is taken beyond the room.
#include "platform/spsc_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace taktor::platform {
namespace {

TEST(SpscRing, CapacityIsAPowerOfTwoAndEverySlotIsUsed) {
  const struct {
    size_t asked, capacity;
  } cases[] = {{0, 16}, {16, 16}, {17, 32}, {100, 128}, {4096, 4096}};
  for (const auto& c : cases) {
    SpscRing<uint16_t> ring(c.asked);
    ASSERT_EQ(ring.Capacity(), c.capacity) << c.asked;
    std::vector<uint16_t> items(c.capacity + 5);
    for (size_t i = 0; i < items.size(); ++i) {
      items[i] = static_cast<uint16_t>(i * 7 + 1);
    }
    EXPECT_EQ(ring.PushSome(items.data(), items.size()), c.capacity) << c.asked;
    EXPECT_EQ(ring.Free(), 0u);
    EXPECT_EQ(ring.PushSome(items.data(), 1), 0u) << "a full ring took more";
    EXPECT_EQ(ring.Size(), c.capacity);
    EXPECT_EQ(ring.At(c.capacity - 1), items[c.capacity - 1]);
    ring.Drop(3);
    EXPECT_EQ(ring.Free(), 3u);
    EXPECT_EQ(ring.At(0), items[3]);
    ring.Clear();
    EXPECT_EQ(ring.Size(), 0u);
    EXPECT_EQ(ring.Free(), c.capacity);
  }
}

// Runs of every length up to the capacity, started at every position of a 16-slot ring: the
// two pieces cover the run, in order, and copies in and out at an offset land where they should.
TEST(SpscRing, RunsAcrossTheEndComeInTwoPiecesInOrder) {
  uint32_t next = 0;
  for (size_t start = 0; start < 16; ++start) {
    for (size_t length = 1; length + 2 <= 16; ++length) {
      SpscRing<uint32_t> ring(16);
      std::vector<uint32_t> skip(start);
      ring.PushSome(skip.data(), skip.size());
      ring.Drop(start);  // both counters now at `start`
      std::vector<uint32_t> run(length);
      for (uint32_t& v : run) {
        v = ++next;
      }
      const uint32_t before = ++next, after = ++next;
      ring.Write(0, &before, 1);
      ring.Write(1, run.data(), length);
      ring.Write(1 + length, &after, 1);
      EXPECT_EQ(ring.Size(), 0u) << "written but not yet published";
      ring.Publish(length + 2);

      const SpscRing<uint32_t>::Pieces p = ring.View(1, length);
      ASSERT_EQ(p.firstLength + p.secondLength, length);
      const size_t at = (start + 1) % 16;  // where the run begins in the storage
      EXPECT_EQ(p.secondLength, at + length > 16 ? at + length - 16 : 0)
          << "start " << start << " length " << length;
      std::vector<uint32_t> seen(p.first, p.first + p.firstLength);
      seen.insert(seen.end(), p.second, p.second + p.secondLength);
      EXPECT_EQ(seen, run);
      std::vector<uint32_t> copied(length);
      ring.Read(1, copied.data(), length);
      EXPECT_EQ(copied, run);
      EXPECT_EQ(ring.At(0), before);
      EXPECT_EQ(ring.At(length + 1), after);
    }
  }
}

}  // namespace
}  // namespace taktor::platform
