// A strict reader of Standard MIDI Files for the export target: every chunk size, every event's
// length and data bytes, and the end of every track are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taktor::fuzz {

struct SmfTrackSummary {
  size_t channelMessages = 0;
  size_t exclusives = 0;
  size_t metas = 0;
  uint64_t lastTick = 0;  // of the end of track
};

struct SmfSummary {
  uint16_t format = 0;
  uint16_t division = 0;
  std::vector<SmfTrackSummary> tracks;
};

// Reads `bytes` as a whole file; false with `error` saying what is wrong where.
bool CheckSmf(const std::vector<uint8_t>& bytes, SmfSummary* summary, std::string* error);

}  // namespace taktor::fuzz
