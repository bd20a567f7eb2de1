// The ring under two threads: a producer that pushes in runs of changing length as room allows,
// and a consumer that reads at offsets and drops in runs of its own, see every element once and
// in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/spsc_ring.h"

namespace taktor::platform {
namespace {

TEST(SpscRingThreads, EveryElementArrivesOnceInOrder) {
  constexpr uint32_t kCount = 200000;
  SpscRing<uint32_t> ring(64);
  std::thread producer([&] {
    uint32_t sent = 0;
    std::vector<uint32_t> run(37);
    size_t length = 1;
    while (sent < kCount) {
      length = length % run.size() + 1;
      size_t n = 0;
      while (n < length && sent + n < kCount) {
        run[n] = sent + static_cast<uint32_t>(n);
        ++n;
      }
      const size_t taken = ring.PushSome(run.data(), n);
      sent += static_cast<uint32_t>(taken);
      if (taken == 0) {
        std::this_thread::yield();
      }
    }
  });
  uint32_t expected = 0;
  size_t chunk = 1;
  bool inOrder = true;
  while (expected < kCount && inOrder) {
    const size_t waiting = ring.Size();
    if (waiting == 0) {
      std::this_thread::yield();
      continue;
    }
    chunk = chunk % 29 + 1;
    const size_t n = waiting < chunk ? waiting : chunk;
    std::vector<uint32_t> got(n);
    ring.Read(0, got.data(), n);
    for (size_t i = 0; i < n; ++i) {
      inOrder = inOrder && got[i] == expected + i;
    }
    ring.Drop(n);
    expected += static_cast<uint32_t>(n);
  }
  producer.join();
  EXPECT_TRUE(inOrder) << "out of order near element " << expected;
  EXPECT_EQ(expected, kCount);
  EXPECT_EQ(ring.Used(), 0u);
}

}  // namespace
}  // namespace taktor::platform
