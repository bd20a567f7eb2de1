/*
 * Times messages by merging the tempo events of all tracks into one tick-ordered list and summing
 * the stretches between them up to each message's tick.
 */
#include "tests/cli/smf_timing.h"

#include <algorithm>

namespace taktor::test {

std::vector<TempoEvent> TempoEvents(const SmfFile& file) {
  std::vector<TempoEvent> tempos;
  for (const auto& track : file.tracks) {
    for (const SmfEvent& e : track) {
      if (e.meta && e.metaType == 0x51 && e.metaData.size() == 3) {
        tempos.push_back({e.tick, static_cast<uint32_t>(e.metaData[0] << 16 | e.metaData[1] << 8 |
                                                        e.metaData[2])});
      }
    }
  }
  // Stable, so of several tempos on one tick the last one read takes effect in TickToMs.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoEvent& a, const TempoEvent& b) { return a.tick < b.tick; });
  return tempos;
}

double TickToMs(const SmfFile& file, uint32_t tick) {
  double us = 0;
  uint32_t at = 0;
  uint32_t tempo = 500000;
  for (const TempoEvent& t : TempoEvents(file)) {
    if (t.tick >= tick) {
      break;
    }
    // The double keeps the product from overflowing 32 bits: at division 48, 96 ticks of 500000
    // give 1000000 us.
    us += double(t.tick - at) * tempo / file.division;
    at = t.tick;
    tempo = t.usPerQuarter;
  }
  us += double(tick - at) * tempo / file.division;
  return us / 1000.0;
}

std::vector<TimedMessage> Messages(const SmfFile& file, int track) {
  std::vector<TimedMessage> out;
  // at() throws when the file has no such track.
  for (const SmfEvent& e : file.tracks.at(track)) {
    if (!e.meta) {
      out.push_back({e.tick, TickToMs(file, e.tick), e.message});
    }
  }
  return out;
}

}  // namespace taktor::test
