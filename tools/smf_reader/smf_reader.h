// Reads Standard MIDI Files back for the tests and smf-messages: the header, and every track as
// a list of events at absolute ticks. Accepts running status, F0 and F7 exclusives and meta
// events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taktor::test {

struct SmfEvent {
  uint32_t tick = 0;  // absolute
  // A MIDI message as it would go out: status and data ("F0 ... F7" for an F0 exclusive, the
  // escaped bytes for an F7 escape). Empty for meta events.
  std::vector<uint8_t> message;
  bool meta = false;
  uint8_t metaType = 0;
  std::vector<uint8_t> metaData;
};

struct SmfFile {
  uint16_t format = 0;
  uint16_t division = 0;
  std::vector<std::vector<SmfEvent>> tracks;
};

// Parses `bytes`; false with `error` set when the file is malformed (a track without its
// end-of-track event counts as malformed).
bool ReadSmf(const std::vector<uint8_t>& bytes, SmfFile* file, std::string* error);
bool ReadSmfFile(const std::string& path, SmfFile* file, std::string* error);

// The tempo (µs per quarter) of the first tempo event in the file, 500000 when there is none.
uint32_t FirstTempo(const SmfFile& file);

}  // namespace taktor::test
