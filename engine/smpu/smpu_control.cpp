// The song's control files on the S-MPU path: their prepared messages stream into the word ring
// after the reset words and before the song, one message a fill step, each followed by a wait
// of clocks no shorter than the pause the MME path keeps after it. The waits are counted at the
// fastest tempo the song tempo can be set to during the play, so a tempo raised while they go
// out never shortens them.
#include <algorithm>
#include <atomic>

#include "engine/sequencer/control_to_ring.h"
#include "engine/sequencer/play_messages.h"
#include "engine/smpu/smpu_path.h"

namespace taktor::engine {
namespace {

// A wait long enough for any pause at any tempo the driver's clock can run.
constexpr uint32_t kMaxGapClocks = 255u * 256u;

struct SmpuControlState {
  const ControlMessages* messages = nullptr;
  std::atomic<uint32_t> next{0};
  uint32_t count = 0;
  uint16_t outputs[2] = {0, 0};  // pn of each port's exclusive messages: the output, channel 0
  bool takes[2] = {false, false};
  uint32_t gapClocks = 0;
  uint32_t resetGapClocks = 0;
};
SmpuControlState g_control;

// Clocks of the driver's clock that last at least `ms` once the tempo word of play start is in
// force, even at the fastest song tempo the play allows.
uint32_t ClocksFor(uint32_t ms) {
  const EngineState& e = g_engine;
  const uint64_t prepared = std::max<uint16_t>(e.preparedTempo, 1);
  const auto upper = static_cast<uint16_t>(e.loadedTempo + e.loadedTempo / 4);
  const uint64_t fastest = std::max<uint64_t>(prepared, upper);
  // The clock lasts tempoParam * 125 / (6 * base) microseconds at the prepared tempo.
  const uint64_t base = std::max<uint16_t>(e.smpuBaseValue & 0xFF, 1);
  const uint64_t param = std::max<uint16_t>(e.smpuTempoParam, 1);
  const uint64_t numerator = uint64_t{ms} * 1000u * 6u * base * fastest;
  const uint64_t denominator = 125u * param * prepared;
  const uint64_t clocks = (numerator + denominator - 1) / denominator;
  return static_cast<uint32_t>(std::clamp<uint64_t>(clocks, 1, kMaxGapClocks));
}

uint16_t WaitWordsFor(uint32_t clocks) {
  return static_cast<uint16_t>((clocks + 254) / 255);
}

// Skips the messages of ports that take none.
void SkipUnsent() {
  uint32_t i = g_control.next.load(std::memory_order_relaxed);
  while (i < g_control.count && !g_control.takes[g_control.messages->messages[i].port & 1]) {
    ++i;
  }
  g_control.next.store(i, std::memory_order_release);
}

// A chase's channel messages (complete, with their status bytes) as word pairs on the port's
// output, without a wait.
bool ChannelMessagesStep(const ControlMessage& message, const uint8_t* bytes) {
  if (SmpuFreeWords() < message.size) {
    return false;
  }
  const uint16_t output = g_control.outputs[message.port & 1];
  for (uint16_t at = 0; at < message.size;) {
    const uint8_t status = bytes[at];
    const uint16_t length = (status & 0xE0) == 0xC0 ? 2 : 3;
    if (at + length > message.size) {
      break;
    }
    SmpuPutWord(static_cast<uint16_t>((status & 0xF0) << 8 | output | (status & 0x0F)));
    SmpuPutWord(static_cast<uint16_t>(bytes[at + 1] << 8 | (length > 2 ? bytes[at + 2] : 0)));
    at = static_cast<uint16_t>(at + length);
  }
  g_control.next.store(g_control.next.load(std::memory_order_relaxed) + 1,
                       std::memory_order_release);
  SkipUnsent();
  return true;
}

}  // namespace

void SmpuBeginControlMessages(bool send) {
  g_control.next.store(0, std::memory_order_relaxed);
  g_control.count = 0;
  g_control.messages = nullptr;
  if (!send) {
    return;
  }
  const ControlMessages& messages = PlayMessages();
  g_control.messages = &messages;
  g_control.count = static_cast<uint32_t>(messages.messages.size());
  // The ports as the reset words see them: a port without a device, or port B on port A's
  // output, takes nothing.
  for (int slot = 0; slot < 2; ++slot) {
    const int16_t id = g_engine.portIds[slot];
    g_control.takes[slot] = id != 0 && !(slot == 1 && id == g_engine.portIds[0]);
    g_control.outputs[slot] = static_cast<uint16_t>((id & 1) << 4);
  }
  g_control.gapClocks = ClocksFor(kControlMessageGapMs);
  g_control.resetGapClocks = ClocksFor(kControlResetGapMs);
  SkipUnsent();
}

void SmpuEndControlMessages() {
  g_control.next.store(g_control.count, std::memory_order_release);
}

bool SmpuControlPending() {
  return g_control.next.load(std::memory_order_acquire) < g_control.count;
}

int16_t SmpuControlStep() {
  const uint32_t i = g_control.next.load(std::memory_order_relaxed);
  if (i >= g_control.count) {
    return 0;
  }
  const ControlMessage& message = g_control.messages->messages[i];
  const uint8_t* bytes = g_control.messages->bytes.data() + message.offset;
  if (message.channelMessages) {
    return ChannelMessagesStep(message, bytes) ? 1 : 0;
  }
  const uint32_t clocks = message.reset ? g_control.resetGapClocks : g_control.gapClocks;
  if (SmpuFreeWords() < SmpuExclusiveRoom(message.size) + WaitWordsFor(clocks)) {
    return 0;
  }
  SmpuPutExclusive(g_control.outputs[message.port & 1], bytes, message.size);
  for (uint32_t left = clocks; left > 0;) {
    const uint32_t wait = std::min<uint32_t>(left, 255);
    SmpuPutWord(static_cast<uint16_t>(SMPU_WORD_WAIT | wait));
    left -= wait;
  }
  g_control.next.store(i + 1, std::memory_order_release);
  SkipUnsent();
  return 1;
}

}  // namespace taktor::engine
