// Settings that hold several integers in one value: window rectangles and reset choices.
#pragma once

#include "player/core/player_state.h"

namespace taktor::player {

// Accepts exactly four integers separated by commas ("l,t,r,b", blanks allowed around the
// numbers) with nothing but blanks after the fourth; on success sets `rect` and returns true,
// otherwise leaves it alone.
bool ParseRect(const char* text, Rect* rect);

// Reads up to `n` integers, each optionally followed by one comma; stops at the first that does
// not parse and returns how many were read.
int ParseIntList(int16_t* values, int n, const char* text);

}  // namespace taktor::player
