// How far ahead of what is heard the interpreter writes while a song plays in real time: far
// enough that a late timer call still finds its records, near enough that what changes in the
// interpreter (transpose, track mute) is heard soon after the client set it. Read on the thread
// that fills the rings; allocates nothing.
#pragma once

#include <cstdint>

namespace taktor::engine {

// The lead, in microseconds of the current tempo.
constexpr uint64_t kFillLeadUs = 250000;

// True once the interpreter has written kFillLeadUs or more beyond the ticks played.
bool FilledFarEnoughAhead();

}  // namespace taktor::engine
