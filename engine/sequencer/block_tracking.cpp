// Tracking of delivered blocks. Runs on the timer thread: no allocation, no lock.
#include "engine/sequencer/block_tracking.h"

#include "engine/engine_state.h"

namespace taktor::engine {
namespace {

constexpr uint8_t kVolumeController = 7;

bool IsStatus(uint8_t b) {
  return (b & 0x80) != 0;
}

}  // namespace

void TrackBlock(int port, const uint8_t* bytes, uint16_t n) {
  uint8_t status = 0;  // 0: no channel status yet, data bytes are skipped
  bool noteOnRunEndsNotes = false;
  uint16_t i = 0;
  while (i < n) {
    if (IsStatus(bytes[i])) {
      status = bytes[i++];
      // Note-offs written as note-ons with velocity 0 come in runs of their own, so the first
      // pair tells what the whole run is.
      noteOnRunEndsNotes = (status & 0xF0) == 0x90 && g_engine.noteOffStatus == 0x90 && i + 1 < n &&
                           !IsStatus(bytes[i]) && bytes[i + 1] == 0;
      continue;
    }
    const uint8_t kind = status & 0xF0;
    const bool pair = i + 1 < n && !IsStatus(bytes[i + 1]);
    if (!pair || (kind != 0x80 && kind != 0x90 && kind != 0xB0)) {
      ++i;  // data of other messages, or stray data: skipped up to the next status byte
      continue;
    }
    const uint8_t first = bytes[i];
    const uint8_t second = bytes[i + 1];
    const int channel = status & 0x0F;
    uint8_t& count = g_engine.noteCount[port][channel][first];
    if (kind == 0x80 || (kind == 0x90 && noteOnRunEndsNotes)) {
      if (count > 0) {
        --count;
      }
    } else if (kind == 0x90) {
      ++count;  // an 8-bit count
    } else if (first == kVolumeController) {
      g_engine.lastVolume[port][channel] = second;
    }
    i = static_cast<uint16_t>(i + 2);
  }
}

}  // namespace taktor::engine
