// The handle layer's byte ring: records come out whole and in order however often the ring
// wraps, and a record that does not fit is refused without touching what is queued.
#include "platform/midi/message_ring.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;

struct Taken {
  Bytes bytes;
  uint64_t stampUs;
  bool operator==(const Taken&) const = default;
};

// Takes the oldest record out of the ring; false when it is empty.
bool Take(MessageRing& ring, Taken* out) {
  MessageRing::Record r;
  if (!ring.Front(&r)) {
    return false;
  }
  out->bytes.assign(r.first, r.first + r.firstLength);
  out->bytes.insert(out->bytes.end(), r.second, r.second + r.secondLength);
  out->stampUs = r.stampUs;
  ring.Pop();
  return true;
}

// Distinct bytes for the k-th record, so that a record copied from the wrong place shows; stamps
// beyond 32 bits, as microseconds of a clock that has run for a few hours are.
Taken MakeRecord(uint32_t k, size_t length) {
  Taken t{Bytes(length), (uint64_t{1} << 34) + 7 * k};
  for (size_t i = 0; i < length; ++i) {
    t.bytes[i] = static_cast<uint8_t>(k * 31 + i * 3);
  }
  return t;
}

TEST(MessageRing, CapacityIsAPowerOfTwoAndTheLongestRecordFillsIt) {
  MessageRing ring(100);
  EXPECT_EQ(ring.Capacity(), 128u);
  EXPECT_EQ(ring.MaxRecord(), 128u - MessageRing::kRecordOverhead);
  const Taken longest = MakeRecord(1, ring.MaxRecord());
  ASSERT_TRUE(ring.Push(longest.bytes.data(), static_cast<uint32_t>(longest.bytes.size()),
                        longest.stampUs));
  EXPECT_FALSE(ring.Push(nullptr, 0, 0)) << "a full ring has no room even for an empty record";
  Taken got;
  ASSERT_TRUE(Take(ring, &got));
  EXPECT_EQ(got, longest);
  EXPECT_TRUE(ring.Empty());
}

// Record lengths chosen so that records, and their length prefixes, straddle the end of a
// 64-byte ring at every offset over the run.
class MessageRingWrap : public ::testing::TestWithParam<std::vector<size_t>> {};

TEST_P(MessageRingWrap, RecordsComeOutIntactAndInOrder) {
  MessageRing ring(64);
  std::deque<Taken> queued;
  uint32_t k = 0;
  for (int round = 0; round < 200; ++round) {
    for (size_t length : GetParam()) {
      const Taken t = MakeRecord(k++, length);
      while (!ring.Push(t.bytes.data(), static_cast<uint32_t>(length), t.stampUs)) {
        ASSERT_FALSE(queued.empty()) << "an empty ring refused " << length << " bytes";
        Taken got;
        ASSERT_TRUE(Take(ring, &got));
        ASSERT_EQ(got, queued.front()) << "record " << k;
        queued.pop_front();
      }
      queued.push_back(t);
    }
  }
  Taken got;
  while (Take(ring, &got)) {
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(got, queued.front());
    queued.pop_front();
  }
  EXPECT_TRUE(queued.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MessageRingWrap,
    ::testing::Values(std::vector<size_t>{3}, std::vector<size_t>{0, 1, 2, 5, 11},
                      std::vector<size_t>{13, 27, 1, 40},
                      std::vector<size_t>{64 - MessageRing::kRecordOverhead, 7}));

TEST(MessageRing, AFullRingRefusesWithoutDisturbingWhatIsQueued) {
  MessageRing ring(64);
  std::vector<Taken> queued;
  for (uint32_t k = 0;; ++k) {
    Taken t = MakeRecord(k, 10);
    if (!ring.Push(t.bytes.data(), 10, t.stampUs)) {
      break;
    }
    queued.push_back(t);
  }
  ASSERT_EQ(queued.size(), 64u / (10 + MessageRing::kRecordOverhead));
  // The refused push wrote nothing: the first record comes out as it went in, and its space
  // is enough for the next one.
  Taken got;
  ASSERT_TRUE(Take(ring, &got));
  EXPECT_EQ(got, queued[0]);
  const Taken next = MakeRecord(99, 10);
  EXPECT_TRUE(ring.Push(next.bytes.data(), 10, next.stampUs));
  for (size_t i = 1; i < queued.size(); ++i) {
    ASSERT_TRUE(Take(ring, &got));
    EXPECT_EQ(got, queued[i]);
  }
  ASSERT_TRUE(Take(ring, &got));
  EXPECT_EQ(got, next);
  EXPECT_FALSE(Take(ring, &got));
}

}  // namespace
}  // namespace taktor::platform
