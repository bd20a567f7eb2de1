// The ports a song's tracks and control files send on, read from the song as stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// The ports a track's messages may go to: bit 0 port A, bit 1 port B: its channel byte's, and
// those its channel changes name (E6 with 1-16: port A, 17-32: port B). 0 for a track switched
// off (channel byte 0xFF).
uint8_t TrackPorts(const uint8_t* trackData, size_t size);

// True when the song names a control file for port B (an RCP3.0 song's second GSD file).
bool NamesControlFileForPortB(const SongBlock& song);

}  // namespace taktor::engine
