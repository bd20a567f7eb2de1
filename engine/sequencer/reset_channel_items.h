// The per-channel part of the reset and release messages, shared by the pre-roll writer and the
// immediate sender. Both run on the application's thread while the timer delivers nothing.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/sequencer/reset.h"

namespace taktor::engine::reset_detail {

enum class ItemKind : uint8_t { kVolume, kNoteOffs, kController, kPressure, kPitchBend };

struct ChannelItem {
  uint32_t bit;
  ItemKind kind;
  uint8_t controller;  // for kController (and kVolume: 7)
};

// The order in which one channel's messages go out.
inline constexpr ChannelItem kChannelItems[] = {
    {RESET_CC_VOLUME, ItemKind::kVolume, 0x07},
    {RESET_NOTE_OFFS, ItemKind::kNoteOffs, 0},
    {RESET_CC_MODULATION, ItemKind::kController, 0x01},
    {RESET_CC_MODULATION_LSB, ItemKind::kController, 0x21},
    {RESET_CC_HOLD, ItemKind::kController, 0x40},
    {RESET_CC_PORTAMENTO, ItemKind::kController, 0x41},
    {RESET_CC_SOSTENUTO, ItemKind::kController, 0x42},
    {RESET_CC_SOFT, ItemKind::kController, 0x43},
    {RESET_CC_HOLD2, ItemKind::kController, 0x45},
    {RESET_CHANNEL_PRESSURE, ItemKind::kPressure, 0},
    {RESET_PITCH_BEND, ItemKind::kPitchBend, 0},
    {RESET_CC_ALL_SOUND_OFF, ItemKind::kController, 0x78},
    {RESET_ITEM_ALL_CONTROLLERS, ItemKind::kController, 0x79},
    {RESET_CC_ALL_NOTES_OFF, ItemKind::kController, 0x7B},
    {RESET_CC_OMNI_OFF, ItemKind::kController, 0x7C},
    {RESET_CC_POLY_ON, ItemKind::kController, 0x7F},
};

inline constexpr uint8_t kGmSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
inline constexpr uint8_t kGsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                       0x00, 0x7F, 0x00, 0x41, 0xF7};
inline constexpr uint8_t kSystemReset[] = {0xFF};

// The reset mask bits a port must have for an item to be sent to it at all.
inline bool PortWants(int port, uint32_t bit) {
  constexpr uint32_t kMaskGated = RESET_ITEM_GS | RESET_ITEM_GM | RESET_ITEM_ALL_CONTROLLERS;
  return (bit & kMaskGated) == 0 || (g_engine.portResetMask[port] & bit) != 0;
}

// Writes channels 0..15 of `port` into `sink`, which provides
//   Message(const uint8_t* bytes, uint16_t n)   a complete channel message, status included;
//   NoteOff(uint8_t status, uint8_t key, uint8_t velocity)  one note-off of a channel's run;
//   EndNoteOffRun()                             the channel's run is over.
// The tracked note counts are cleared as their note-offs are written.
template <typename Sink>
void WriteChannelItems(Sink& sink, int port, uint32_t items, int16_t value) {
  const uint8_t v = static_cast<uint8_t>(value & 0x7F);
  for (int n = 0; n < 16; ++n) {
    const auto ch = static_cast<uint8_t>(n);
    for (const ChannelItem& item : kChannelItems) {
      if ((items & item.bit) == 0 || !PortWants(port, item.bit)) {
        continue;
      }
      switch (item.kind) {
        case ItemKind::kVolume: {
          const uint8_t volume = value == kRememberedValue
                                     ? static_cast<uint8_t>(g_engine.lastVolume[port][n] & 0x7F)
                                     : v;
          const uint8_t msg[] = {static_cast<uint8_t>(0xB0 | ch), item.controller, volume};
          sink.Message(msg, 3);
          break;
        }
        case ItemKind::kController: {
          const uint8_t msg[] = {static_cast<uint8_t>(0xB0 | ch), item.controller, v};
          sink.Message(msg, 3);
          break;
        }
        case ItemKind::kPressure: {
          const uint8_t msg[] = {static_cast<uint8_t>(0xD0 | ch), v};
          sink.Message(msg, 2);
          break;
        }
        case ItemKind::kPitchBend: {
          const uint8_t msg[] = {static_cast<uint8_t>(0xE0 | ch), 0x00, 0x40};
          sink.Message(msg, 3);
          break;
        }
        case ItemKind::kNoteOffs: {
          const auto status = static_cast<uint8_t>(g_engine.noteOffStatus | ch);
          uint8_t* counts = g_engine.noteCount[port][n];
          for (int key = 0; key < 128; ++key) {
            for (int m = counts[key]; m > 0; --m) {
              sink.NoteOff(status, static_cast<uint8_t>(key), g_engine.noteOffVelocity);
            }
            counts[key] = 0;
          }
          sink.EndNoteOffRun();
          break;
        }
      }
    }
  }
}

}  // namespace taktor::engine::reset_detail
