// Channel mute and solo where the timer service delivers the song's blocks, so that a change is
// heard at the next timer call whatever the interpreter wrote ahead: the notes of silenced
// channels are dropped on their way out, and the notes they had sounding are released when they
// become silenced. Controllers, programs and exclusives go out as written. Timer thread (and the
// play start before the timer runs); no allocation, no lock.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Real-time playback starts delivering with the client's mute and solo settings as they are.
void BeginMixAtDelivery();
// Takes a new mute or solo setting into delivery: releases the sounding notes of the channels
// it silences.
void ApplyMixAtDelivery();
// The block as it goes out on `port`: the bytes themselves, or a copy without the notes of
// silenced channels (then `n` is its length).
const uint8_t* MixedBlock(int port, const uint8_t* bytes, uint16_t& n);
// The n bytes without the note-ons and note-offs of the channels in `silenced` (bit c: channel
// c), written to `out` (room for n bytes); running status is kept where it still holds. Returns
// the length written.
uint16_t DropSilencedNotes(const uint8_t* bytes, uint16_t n, uint16_t silenced, uint8_t* out);

}  // namespace taktor::engine
