// A loaded song's stored form and musical facts, as the front ends name them.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::player {

// "3/4" from a time signature word (high byte the beats, low byte the beat unit); empty for 0.
std::string TimeSignatureText(uint16_t signature);

// "C major", "Eb major", "F# minor" from a key byte (bits 0-2 the accidentals, bit 3 flats,
// bit 4 minor; 0x08, no flats, is C major too).
std::string KeyText(uint8_t key);

// "RCP, 18 tracks", "RCP3.0, 36 tracks" (`rcp3` the form of property 0x2050).
std::string FormatText(bool rcp3, int trackCount);

}  // namespace taktor::player
