// Ring A as a ring of 8,192 sequencer words. One writer (SmpuFillStep, behind its try-flag, or
// play start before the driver pulls) and one reader (RSSCALLBACKMAN); a word becomes visible
// to the reader only when it is complete.
#include <cstring>

#include "engine/smpu/smpu_path.h"

namespace taktor::engine {

SmpuPathState g_smpu;

namespace {

constexpr uint16_t kWordMask = kSmpuRingWords - 1;

OutputRing& WordRing() {
  return *g_engine.outputRing[0];
}

}  // namespace

uint16_t SmpuFreeWords() {
  const OutputRing& ring = WordRing();
  const uint16_t read = ring.read.load(std::memory_order_acquire);
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  return static_cast<uint16_t>((read - write - 1) & kWordMask);
}

uint16_t SmpuUsedWords() {
  const OutputRing& ring = WordRing();
  const uint16_t read = ring.read.load(std::memory_order_relaxed);
  const uint16_t write = ring.write.load(std::memory_order_acquire);
  return static_cast<uint16_t>((write - read) & kWordMask);
}

void SmpuPutWord(uint16_t word) {
  OutputRing& ring = WordRing();
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  std::memcpy(ring.data + 2 * write, &word, sizeof word);
  ring.write.store(static_cast<uint16_t>((write + 1) & kWordMask), std::memory_order_release);
}

}  // namespace taktor::engine
