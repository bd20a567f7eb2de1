// What has gone out to the devices: sounding notes and the last volume per channel, kept from
// the song's delivered blocks for the stop, pause and resume messages. Runs on the timer thread.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Updates noteCount[port] and lastVolume[port] from the n bytes of one delivered block.
void TrackBlock(int port, const uint8_t* bytes, uint16_t n);

}  // namespace taktor::engine
