// Reset and release messages: as a timed pre-roll in the rings, or at once to the devices.
#pragma once

#include <cstdint>

#include "platform/midi_out.h"

namespace taktor::engine {

enum ResetItem : uint32_t {
  RESET_NOTE_OFFS = 0x1,
  RESET_ITEM_GS = 0x2,
  RESET_ITEM_GM = 0x4,
  RESET_PITCH_BEND = 0x10,
  RESET_CHANNEL_PRESSURE = 0x20,
  RESET_SYSTEM = 0x40,
  RESET_CC_MODULATION = 0x10000,
  RESET_CC_VOLUME = 0x20000,
  RESET_CC_MODULATION_LSB = 0x40000,
  RESET_CC_HOLD = 0x80000,
  RESET_CC_PORTAMENTO = 0x100000,
  RESET_CC_SOSTENUTO = 0x200000,
  RESET_CC_SOFT = 0x400000,
  RESET_CC_HOLD2 = 0x800000,
  RESET_CC_ALL_SOUND_OFF = 0x1000000,
  RESET_ITEM_ALL_CONTROLLERS = 0x2000000,
  RESET_CC_ALL_NOTES_OFF = 0x4000000,
  RESET_CC_OMNI_OFF = 0x8000000,
  RESET_CC_POLY_ON = 0x10000000,
};
constexpr uint32_t RESET_START = 0xFFFFFFBFu;
constexpr uint32_t RESET_STOP = 0xFFFFFFB9u;
constexpr int16_t kRememberedValue = -1;

// Which ports the reset messages go to: a port without a device gets none, and neither does
// port B when it shares port A's device (port A's messages serve both).
struct ResetPorts {
  bool hasDevice[2] = {false, false};
  bool bSharesA = false;
  bool Takes(int port) const { return hasDevice[port] && !(port == 1 && bSharesA); }
};
// The facts of the devices open now.
ResetPorts OpenResetPorts();

// Sends n bytes as one long message and returns once the device is done with them.
void SendLongMessage(uint16_t device, platform::MidiHeader* header, const uint8_t* bytes,
                     uint32_t n);
// Appends the messages to both rings as pre-roll records (right after preparation).
void ResetToRing(uint32_t items, int16_t value, const ResetPorts& ports);
// Sends the messages at once through the open devices; 0, or 30011 without buffers.
int16_t ResetNow(uint32_t items, int16_t value);

}  // namespace taktor::engine
