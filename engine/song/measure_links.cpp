// Measure lookup inside one track and the resolution of same-measure references to the byte
// offsets of their target measures.
#include "engine/song/song_prepare.h"

namespace taktor::engine {
namespace {

constexpr uint8_t kSameMeasure = 0xFC;
constexpr uint8_t kMeasureEnd = 0xFD;
constexpr uint8_t kTrackEnd = 0xFE;

}  // namespace

const uint8_t* FindMeasure(int m, const uint8_t* first, const uint8_t* fallback) {
  if (m <= 0) {
    return first;
  }
  int boundaries = 0;
  for (const uint8_t* event = first;; event += 4) {
    switch (event[0]) {
      case kMeasureEnd:
        if (++boundaries == m) {
          return event + 4;
        }
        break;
      case kSameMeasure:
        // A same-measure event is a whole measure by itself, so it is its own start.
        if (++boundaries == m) {
          return event;
        }
        break;
      case kTrackEnd:
        return fallback;
      default:
        break;
    }
  }
}

uint16_t CountMeasures(const uint8_t* first) {
  uint16_t boundaries = 0;
  for (const uint8_t* event = first; event[0] != kTrackEnd; event += 4) {
    if (event[0] == kMeasureEnd || event[0] == kSameMeasure) {
      ++boundaries;
    }
  }
  return boundaries;
}

bool IsLinkInTrack(uint16_t link, const uint8_t* trackData) {
  const uint16_t offset = link & 0xFFFC;
  return offset >= kTrackHeaderSize && offset + 4u <= ReadU16(trackData);
}

void ResolveSameMeasureLinks(uint8_t* trackData, uint8_t* firstEvent) {
  for (uint8_t* event = firstEvent; event[0] != kTrackEnd; event += 4) {
    if (event[0] != kSameMeasure) {
      continue;
    }
    uint16_t link = ReadU16(event + 2);
    // A link into the track was resolved by an earlier preparation (or came so in the file) and
    // stays. A link past the track's end is never followed, so its measure is looked up here
    // like that of an unresolved one, once, instead of at every reading.
    if (IsLinkInTrack(link, trackData)) {
      continue;
    }
    int measure = ReadU16(event + 1) & 0x3FF;
    const uint8_t* target = FindMeasure(measure, firstEvent, nullptr);
    if (target != nullptr) {
      auto offset = static_cast<uint16_t>(target - trackData);
      WriteU16(event + 2, static_cast<uint16_t>(offset | (link & 0x3)));
    }
  }
}

}  // namespace taktor::engine
