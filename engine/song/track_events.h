// How the engine reads the events of a track, whatever form the song is stored in.
//
// Tracks stay in memory exactly as in the file. RCP files hold 4-byte events (command, step,
// gate, velocity) after a 44-byte track header; RCP3.0 files hold 6-byte events (command,
// velocity, 16-bit step, 16-bit gate) after a 46-byte track header. Every reader of events (the
// scan, the measure links, the flow inside a track, the interpreters) goes through these
// functions, which take the form from the loaded song (g_engine.songFormat); so one engine
// serves every format and an RCP file is read exactly as before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// One event as the engine acts on it.
struct TrackEvent {
  uint8_t command;
  uint16_t step;  // ticks to the next event; the repeat count of F8 and the key of F5
  uint16_t gate;  // note length; commands take their first parameter from its low byte
  uint8_t p1;     // the low byte of gate
  uint8_t p2;     // velocity, or the command's second parameter
};

inline bool WideEvents() {
  return g_engine.songFormat == SONG_FORMAT_RCP3;
}

inline TrackEvent ReadEvent(const uint8_t* e) {
  if (WideEvents()) {
    const uint16_t gate = ReadU16(e + 4);
    return {e[0], ReadU16(e + 2), gate, static_cast<uint8_t>(gate & 0xFF), e[1]};
  }
  return {e[0], e[1], e[2], e[2], e[3]};
}

// The tempo ratio of a tempo change (64 = 100 %). RCP3.0 files may store more than the output
// rings carry; such a ratio is taken as the fastest they do (255, about 400 %).
inline uint8_t TempoRatioOf(const TrackEvent& e) {
  return e.gate > 255 ? 255 : static_cast<uint8_t>(e.gate);
}

inline const uint8_t* NextEvent(const uint8_t* e) {
  return e + g_engine.eventSize;
}
inline uint8_t* NextEvent(uint8_t* e) {
  return e + g_engine.eventSize;
}
inline const uint8_t* PreviousEvent(const uint8_t* e) {
  return e - g_engine.eventSize;
}

// Bytes before the first event of a track block.
inline size_t TrackHeaderSize() {
  return WideEvents() ? kRcp3TrackHeaderSize : kTrackHeaderSize;
}

// The length of a track block as its size field gives it.
inline uint32_t TrackBlockSize(const uint8_t* block) {
  return WideEvents() ? ReadU32(block) : ReadU16(block);
}

// The fields of a track header.
struct TrackHeaderFields {
  uint8_t number;
  uint8_t rhythmMode;
  uint8_t channel;  // 0xFF off; bits 0-3 channel, bit 4 port
  uint8_t key;      // bit 7: no transposition
  int8_t stepShift;
  uint8_t mode;         // bit 0: muted
  const uint8_t* name;  // 36 bytes
};
constexpr size_t kTrackNameSize = 36;

TrackHeaderFields ReadTrackHeader(const uint8_t* block);

// The measure number a same-measure event (FC) refers to.
uint16_t SameMeasureNumber(const uint8_t* e);
// The event the link of a same-measure event points at, or null when the link is not resolved
// or does not point at an event of the track (`trackData`, `size` bytes).
const uint8_t* SameMeasureLinkTarget(const uint8_t* e, const uint8_t* trackData, uint32_t size);
// Stores a link to `target` (an event of the track) in the same-measure event `e`; false when
// the form cannot express it, and the link then stays as it was.
bool StoreSameMeasureLink(uint8_t* e, const uint8_t* trackData, const uint8_t* firstEvent,
                          const uint8_t* target);

// The data bytes a continuation event (F7) carries: 2 in RCP files, 5 in RCP3.0 files.
constexpr int kMaxContinuationBytes = 5;
int ContinuationData(const uint8_t* e, uint8_t out[kMaxContinuationBytes]);

}  // namespace taktor::engine
