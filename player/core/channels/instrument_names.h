// The names of the instruments a channel plays: General MIDI names by program, Roland GS
// variation names where the bank select says so, and "Drums" for drum parts. No Qt: the window's
// channel panel and the terminal's stems use them.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::player {

// The instrument of `program` (0-127; 0xFF: none sent, the module's first) in bank `bankMsb`
// (controller 0; 0 or 0xFF: the capital tone), or "Drums" on a drum part.
std::string InstrumentName(uint8_t program, uint8_t bankMsb, bool drums);

// `name` as part of a file name: letters, digits, '+' and '.' kept, everything else a '-',
// runs of them one, none at the ends.
std::string FileNamePart(const std::string& name);

}  // namespace taktor::player
