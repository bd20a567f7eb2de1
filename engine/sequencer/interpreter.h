// The track event interpreter of the MME path: advances the song instant by instant, writing
// step delays, note-offs and each instant's MIDI into the rings.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// Beyond any step (16 bits in RCP3.0 files): no track event follows.
constexpr int32_t kNoMoreEvents = 0x7FFFFFFE;

// 1 when one instant was written completely; 0 when the song is fully written or a ring or
// block lacked room (the next call resumes where this one stopped).
int16_t FillStep();
// FillStep, except that time stops at step `stop` (counted as loopLimit.step counts): arriving
// there, it returns kStopReached before anything of that step is written, its due note-offs
// held for the next FillStep.
constexpr int16_t kStopReached = 2;
int16_t FillStepUntil(uint32_t stop);
// Moves the song forward by at most n steps; -1 when the rings lack room, kNoMoreEvents when n
// was kNoMoreEvents and no note-off is pending. With `holdAtEnd`, note-offs that fall due
// exactly n steps ahead are not sent but left due, to go out before anything else.
int32_t AdvanceTime(int32_t n, bool holdAtEnd = false);

}  // namespace taktor::engine
