// Which of the 32 channels a rendered song strikes notes on, and with what instrument, read from
// the Standard MIDI File the engine renders of it (ports told apart by their port meta events).
// No Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace taktor::player {

struct ChannelUse {
  bool notes = false;      // a note-on with a velocity
  uint8_t program = 0xFF;  // in force at the first note; 0xFF: none sent
  uint8_t bankMsb = 0xFF;
  bool drums = false;  // at the first note: channel 10, or a GS part set to a drum map
};

// Port A channels 1-16, then port B; all unused for bytes that are not a MIDI file.
std::array<ChannelUse, 32> ReadChannelUse(const uint8_t* smf, size_t n);

}  // namespace taktor::player
