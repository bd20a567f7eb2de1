/*
 * Reads port use straight from stored data, in one pass over a track's events that follows no
 * loops or links. The event form comes from g_engine, so songFormat and eventSize must be set
 * first.
 */
#include "engine/song/track_ports.h"

#include "engine/song/song_header.h"
#include "engine/song/track_events.h"

namespace taktor::engine {

uint8_t TrackPorts(const uint8_t* trackData, size_t size) {
  if (trackData == nullptr || size < TrackHeaderSize()) {
    return 0;
  }
  const uint8_t channel = ReadTrackHeader(trackData).channel;
  if (channel == 0xFF) {
    return 0;
  }
  uint8_t ports = (channel & 0x10) != 0 ? 2 : 1;
  const uint8_t* end = trackData + size;
  for (const uint8_t* e = trackData + TrackHeaderSize(); e + g_engine.eventSize <= end;
       e = NextEvent(e)) {
    const TrackEvent event = ReadEvent(e);
    if (event.command == 0xFE) {
      break;
    }
    if (event.command == 0xE6 && event.p1 >= 1 && event.p1 <= 32) {
      // Bits only accumulate: channel byte 0x12 starts with 2, and a change to channel 5 makes it
      // 3.
      ports |= event.p1 <= 16 ? 1 : 2;
    }
  }
  return ports;
}

bool NamesControlFileForPortB(const SongBlock& song) {
  ControlFileName names[3];
  const int count = HeaderControlFiles(song, names);
  for (int i = 0; i < count; ++i) {
    if (names[i].port == 1 && names[i].name[0] != 0x00 && names[i].name[0] != ' ') {
      return true;
    }
  }
  return false;
}

}  // namespace taktor::engine
