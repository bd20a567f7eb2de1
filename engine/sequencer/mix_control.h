// Mute, solo and transpose, applied where notes leave the interpreter on either play path. Runs
// where the interpreter runs; reads the client's settings from atomics, allocates nothing.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// True when the client's mute, solo or track mute silences the track's notes on this channel.
bool NoteMuted(const TrackState& track, int port, int channel);
// The semitones the client's transpose moves the track's next note by: 0 for rhythm tracks and
// for channels the song uses for drums.
int MixTranspose(const TrackState& track);
// Keeps track of the drum parts: a GS exclusive that sets a part's drum map (40 1x 15), a GS
// reset or a GM system on, sent on `port`.
void NoteDrumExclusive(int port, const uint8_t* message, uint16_t n);
// The same on a set of drum parts (bit c: channel c + 1) of one port.
void ApplyDrumExclusive(uint16_t& drums, const uint8_t* message, uint16_t n);
// After a change of mute or solo, the queued note-offs of notes that no longer sound fall due at
// once (gate 0), so the next advance of time sends them before anything else.
void SilenceMutedNotes();

}  // namespace taktor::engine
