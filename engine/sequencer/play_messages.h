// The prepared messages a play start streams after its reset messages and before the song: the
// control files' the song names and, for a play that starts inside the song, its chase. Made on
// the application's thread before a play starts; the timer thread reads them only through
// PlayMessageBytes, which neither allocates nor locks.
#pragma once

#include <cstdint>

#include "engine/song/control_file.h"

namespace taktor::engine {

class ChannelChase;

// The messages of the next play: `controlFiles` (null: none), then the chase's (null: none).
void SetPlayMessages(const ControlMessages* controlFiles, const ChannelChase* chase);
const ControlMessages& PlayMessages();
// Timer thread: the bytes of message `index`; false when there is none.
bool PlayMessageBytes(uint16_t index, const uint8_t** bytes, uint16_t* n);

}  // namespace taktor::engine
