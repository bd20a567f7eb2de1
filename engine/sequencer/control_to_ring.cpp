/*
 * Queues control file messages in the two output rings as records that hold a message's index, not
 * its bytes, followed by its pause if it has one. The pauses are added up per port as they are
 * written. A last pass pads the shorter port by the difference.
 */
#include "engine/sequencer/control_to_ring.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/sequencer/output_ring.h"
#include "platform/log.h"

namespace taktor::engine {
namespace {

// Room kept for the pause that evens the ports out and the pre-roll end.
constexpr uint16_t kTrailingRoom = 16;

bool Fits(int port, uint16_t n) {
  OutputRing& ring = *g_engine.outputRing[port];
  return RingFree(ring).total >= n + kTrailingRoom && RingEnsure(ring, n);
}

}  // namespace

bool ControlMessagesToRing(const ControlMessages& messages, const ResetPorts& ports) {
  uint32_t lengthMs[2] = {0, 0};
  bool any = false;
  bool full = false;
  // The index travels in a 16-bit word, so messages beyond entry 65535 are not queued.
  for (size_t i = 0; i < messages.messages.size() && i <= UINT16_MAX; ++i) {
    const ControlMessage& message = messages.messages[i];
    const int port = message.port;
    if (!ports.Takes(port) || g_engine.outputRing[port] == nullptr) {
      continue;
    }
    // Room for two records of 3, message and pause, is checked at once, so that a message is not
    // queued without its pause.
    if (!Fits(port, 6)) {
      full = true;
      break;
    }
    const uint16_t gapMs = message.channelMessages ? 0
                           : message.reset         ? kControlResetGapMs
                                                   : kControlMessageGapMs;
    RingPut3Word(port, REC_CONTROL_MESSAGE, static_cast<uint16_t>(i));
    if (gapMs != 0) {
      (void)RingEnsure(*g_engine.outputRing[port], 3);
      RingPut3Word(port, REC_PREROLL_DELAY, gapMs);
    }
    lengthMs[port] += gapMs;
    any = true;
  }
  if (full) {
    platform::Log(platform::LogLevel::kWarning,
                  "control files: the output ring is full; the rest of their messages is left out");
  }
  // Both ports must reach the song in the same timer call.
  const uint32_t longest = std::max(lengthMs[0], lengthMs[1]);
  for (int port = 0; port < 2; ++port) {
    // With 120 ms on port 0 and 50 ms on port 1, port 1 gets 70 more; a rest above 65535 is split,
    // 70000 into 65535 and 4465.
    for (uint32_t left = longest - lengthMs[port];
         left > 0 && g_engine.outputRing[port] != nullptr;) {
      const auto pause = static_cast<uint16_t>(std::min<uint32_t>(left, UINT16_MAX));
      (void)RingEnsure(*g_engine.outputRing[port], 3);
      RingPut3Word(port, REC_PREROLL_DELAY, pause);
      left -= pause;
    }
  }
  return any;
}

}  // namespace taktor::engine
