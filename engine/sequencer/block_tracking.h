// What has gone out to the devices: sounding notes and the last volume per channel, kept from
// the song's delivered blocks for the stop, pause and resume messages, and the programs, banks,
// expression, note-ons and drum parts the channel snapshot shows. Runs on the timer thread.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Updates noteCount[port], lastVolume[port] and the delivered channels of the port from the n
// bytes of one delivered block.
void TrackBlock(int port, const uint8_t* bytes, uint16_t n);

}  // namespace taktor::engine
