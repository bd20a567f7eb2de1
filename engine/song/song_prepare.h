// Turning a loaded song into a ready-to-play state, and finding its length.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// Clock, user exclusive lengths, the song's track states (18 or 36), the masks, and the output side
// of both ports reset (empty rings, closed blocks, volumes unknown, pre-roll flag cleared).
void PrepareSong();
// Empties both rings, closes the staging blocks and clears the ports' countdowns and the
// pre-roll flag; the tracks stay where they are.
void EmptyOutputRings();
// Walks every track as playback would: length in ticks, tempo map (in ring A's memory) and the
// song length in microseconds (songLengthUs, songLengthNowUs).
void ScanSong();
// For tests: whether ScanSong counts the repeats of a track's reading at once instead of
// reading them (on unless turned off: off, every event is read, which gives the same results,
// slowly), and the most events it reads of one track (0: the usual 2^24).
void SetScanCountsRepeats(bool on);
void SetScanEventBudget(uint32_t events);
// Events the last ScanSong counted without reading them.
uint64_t ScanEventsCounted();
// Fills in the byte offsets of unresolved same-measure references of one track (and of
// references whose offset lies outside the track).
void ResolveSameMeasureLinks(uint8_t* trackData, uint8_t* firstEvent);
// Number of measure boundaries (measure ends and same-measure events) from `first` to the end
// event: measures 0 to this number exist.
uint16_t CountMeasures(const uint8_t* first);
// Start of measure m (from 0) of the track beginning at `first`; `fallback` when the track ends
// first (pass nullptr for "none").
const uint8_t* FindMeasure(int m, const uint8_t* first, const uint8_t* fallback);

// usPerTick of a song's start, before any tempo change: 60,000,000 / (tempo * timebase), zero
// values taken as 1, and never below 1. Unlike every tempo change it takes a tempo below 8 as it
// is.
uint32_t InitialUsPerTick(uint16_t tempo, uint16_t timebase);
// usPerTick for a relative tempo `ratio` (64 = 100 %) at `tempo` and `timebase`, with the
// product ratio * tempo taken no lower than 512, zero values clamped to 1, and never below 1.
uint32_t UsPerTickForRatio(int ratio, uint16_t tempo, uint16_t timebase);

}  // namespace taktor::engine
