// What the export tests read out of a Standard MIDI File: the messages of a track and the
// time of each tick under the file's tempo map.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/smf_reader/smf_reader.h"

namespace taktor::test {

struct TimedMessage {
  uint32_t tick;
  double timeMs;
  std::vector<uint8_t> bytes;
};

struct TempoEvent {
  uint32_t tick;
  uint32_t usPerQuarter;
};

std::vector<TempoEvent> TempoEvents(const SmfFile& file);
// Milliseconds from tick 0 to `tick` under the tempo events of all tracks.
double TickToMs(const SmfFile& file, uint32_t tick);
// The MIDI messages (no meta events) of `track`, with their times.
std::vector<TimedMessage> Messages(const SmfFile& file, int track);

}  // namespace taktor::test
