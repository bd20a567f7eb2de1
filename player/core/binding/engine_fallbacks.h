// The player's own device list functions, bound in place of the engine's when the engine is too
// old to export them: the MIDI Mapper and the system's MIDI outputs only, in the engine's record
// layout.
#pragma once

#include <cstdint>

#include "taktor/taktor_ex.h"

namespace taktor::player {

// The number of outputs, the mapper included when it answers. 0, or ERR_BAD_POINTER when `count`
// is not writable. The client handle is not examined.
int16_t FallbackOutGetNumDevs(uint16_t client, int16_t* count);

// Fills count x 34 bytes of records: the mapper first (id -1) when it answers, then the outputs
// sorted by name without regard to case, each under its device number. ERR_BAD_POINTER when the
// buffer is not writable, ERR_BAD_PARAMETER (buffer untouched) when `sizeBytes` is not
// count x 34.
int16_t FallbackOutGetDevCaps(uint16_t client, TaktorDeviceRecord* records, uint16_t sizeBytes);

}  // namespace taktor::player
