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

void SmpuPutExclusive(uint16_t pn, const uint8_t* message, uint16_t n) {
  SmpuPutWord(static_cast<uint16_t>(0xF000 | pn));
  for (uint16_t i = 1; i < n; i += 2) {
    const uint8_t low = i + 1 < n ? message[i + 1] : 0;
    SmpuPutWord(static_cast<uint16_t>(message[i] << 8 | low));
    const bool last = i + 2 >= n;
    if (!last && WordRing().write.load(std::memory_order_relaxed) == 0) {
      SmpuPutWord(static_cast<uint16_t>(SMPU_WORD_CONTINUE | pn));
    }
  }
}

uint16_t SmpuExclusiveRoom(uint16_t n) {
  return static_cast<uint16_t>((n + 1) / 2 + 2);
}

}  // namespace taktor::engine
