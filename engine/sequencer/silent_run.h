// Playing from inside the song: the song is interpreted silently from its start up to the
// point, exactly as a play would write it (loops, same-measure jumps and the endless-loop limit
// count as played), while its messages build the chase and its tempo records run the song's
// clock. Runs on the application's thread while nothing reads the rings.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/sequencer/channel_chase.h"
#include "engine/song_clock.h"

namespace taktor::engine {

// A place in the song: a song tick (the interpreter's step), a time in milliseconds from the
// song's start (the first tick at or after it), or a measure (its first tick; the first measure
// is 1, as PROP_CURRENT_MEASURE counts).
enum class PositionUnit : uint8_t { kTick = 0, kMs = 1, kMeasure = 2 };
struct SongPosition {
  PositionUnit unit = PositionUnit::kTick;
  uint32_t value = 0;
};

// Prepares the song and finds the tick of `position`. False when the song ends before it (or
// when it lies beyond a day of song). Leaves the interpreter used: prepare it again to play.
bool FindSongTick(SongPosition position, uint32_t& tick);

// After PrepareSong: interprets the song silently up to tick `tick` (nothing of that tick is
// written yet, its due note-offs held), leaves the rings empty and returns the point with the
// chase of what was sent before it. A tick past the song's end leaves the song written out.
StartPoint RunSilently(uint32_t tick, ChannelChase& chase);

}  // namespace taktor::engine
