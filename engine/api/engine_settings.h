// The engine's INI settings: [TaktorExDefault] and [Debug] of "TaktorEx.ini", falling back to
// "Taktor.ini" where a key is missing or empty.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Reads at most 3 characters of the value into `out` (4 bytes); true when the key is present.
bool ReadEngineSetting(const char* section, const char* key, char out[4]);
// The engine's clamping integer parser.
int16_t ParseSettingInt(const char* text);
// Reads the six keys of TaktorOpen into g_engine (periods, intervals, options, optionMask).
void ReadEngineKeys();

}  // namespace taktor::engine
