// A place in a song as the terminal front end takes it: a time "m:ss" (seconds may have a
// fraction: "1:30.5"; "h:mm:ss" for long songs) or a measure "bar:N" (the first is bar:1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace taktor::cli {

struct SongPositionArg {
  uint16_t unit = 0;  // TAKTOR_POSITION_MS or TAKTOR_POSITION_MEASURE
  uint32_t value = 0;
};

std::optional<SongPositionArg> ParseSongPosition(const std::string& text);

// The option `name` (--start, --end) with a position as its value.
void AddPositionOption(std::vector<Option>& table, const char* name,
                       std::optional<SongPositionArg>* out);

// The property that sets the start of the next play at `position` (PROP_START_MS or
// PROP_START_MEASURE), and the one that moves a play there.
uint16_t StartProperty(const SongPositionArg& position);
uint16_t SeekProperty(const SongPositionArg& position);

}  // namespace taktor::cli
