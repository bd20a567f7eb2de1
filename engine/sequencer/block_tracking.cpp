// Tracking of delivered blocks. Runs on the timer thread: no allocation, no lock.
#include "engine/sequencer/block_tracking.h"

#include "engine/engine_state.h"
#include "engine/sequencer/mix_control.h"

namespace taktor::engine {
namespace {

constexpr uint8_t kBankSelect = 0;
constexpr uint8_t kVolumeController = 7;
constexpr uint8_t kExpression = 11;
constexpr uint8_t kBankSelectLsb = 32;

bool IsStatus(uint8_t b) {
  return (b & 0x80) != 0;
}

void TrackController(int port, int channel, uint8_t controller, uint8_t value) {
  DeliveredChannel& delivered = g_engine.channelView.channel[port][channel];
  switch (controller) {
    case kVolumeController:
      g_engine.lastVolume[port][channel] = value;
      break;
    case kBankSelect:
      delivered.bankMsb = value;
      break;
    case kBankSelectLsb:
      delivered.bankLsb = value;
      break;
    case kExpression:
      delivered.expression = value;
      break;
    default:
      break;
  }
}

// The exclusive message starting at `at`: a GS drum part setting goes into the delivered drum
// parts. Returns the index of the byte that ends its data (F7, another status byte, or n).
uint16_t TrackExclusive(int port, const uint8_t* bytes, uint16_t n, uint16_t at) {
  uint16_t end = static_cast<uint16_t>(at + 1);
  while (end < n && !IsStatus(bytes[end])) {
    ++end;
  }
  if (end < n && bytes[end] == 0xF7) {
    ApplyDrumExclusive(g_engine.channelView.drums[port], bytes + at,
                       static_cast<uint16_t>(end - at + 1));
  }
  return end;
}

}  // namespace

void TrackBlock(int port, const uint8_t* bytes, uint16_t n) {
  g_engine.channelView.changed = true;
  uint8_t status = 0;  // 0: no channel status yet, data bytes are skipped
  bool noteOnRunEndsNotes = false;
  uint16_t i = 0;
  while (i < n) {
    if (bytes[i] == 0xF0) {
      status = 0;
      i = TrackExclusive(port, bytes, n, i);
      continue;
    }
    if (IsStatus(bytes[i])) {
      status = bytes[i++];
      // Note-offs written as note-ons with velocity 0 come in runs of their own, so the first
      // pair tells what the whole run is.
      noteOnRunEndsNotes = (status & 0xF0) == 0x90 && g_engine.noteOffStatus == 0x90 && i + 1 < n &&
                           !IsStatus(bytes[i]) && bytes[i + 1] == 0;
      continue;
    }
    const uint8_t kind = status & 0xF0;
    const int channel = status & 0x0F;
    if (kind == 0xC0) {
      g_engine.channelView.channel[port][channel].program = bytes[i++];
      continue;
    }
    const bool pair = i + 1 < n && !IsStatus(bytes[i + 1]);
    if (!pair || (kind != 0x80 && kind != 0x90 && kind != 0xB0)) {
      ++i;  // data of other messages, or stray data: skipped up to the next status byte
      continue;
    }
    const uint8_t first = bytes[i];
    const uint8_t second = bytes[i + 1];
    uint8_t& count = g_engine.noteCount[port][channel][first];
    if (kind == 0x80 || (kind == 0x90 && noteOnRunEndsNotes)) {
      if (count > 0) {
        --count;
      }
    } else if (kind == 0x90) {
      ++count;  // an 8-bit count
      DeliveredChannel& delivered = g_engine.channelView.channel[port][channel];
      delivered.velocity = second;
      ++delivered.noteOns;
    } else {
      TrackController(port, channel, first, second);
    }
    i = static_cast<uint16_t>(i + 2);
  }
}

}  // namespace taktor::engine
