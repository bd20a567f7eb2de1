// Measure lookup inside one track and the resolution of same-measure references to the byte
// offsets of their target measures.
#include <vector>

#include "engine/song/event_commands.h"
#include "engine/song/song_prepare.h"
#include "engine/song/track_events.h"

namespace taktor::engine {
namespace {

using command::kEndOfTrack;
using command::kMeasureEnd;
using command::kSameMeasure;

}  // namespace

const uint8_t* FindMeasure(int m, const uint8_t* first, const uint8_t* fallback) {
  if (m <= 0) {
    return first;
  }
  int boundaries = 0;
  for (const uint8_t* event = first;; event = NextEvent(event)) {
    switch (event[0]) {
      case kMeasureEnd:
        if (++boundaries == m) {
          return NextEvent(event);
        }
        break;
      case kSameMeasure:
        // A same-measure event is a whole measure by itself, so it is its own start.
        if (++boundaries == m) {
          return event;
        }
        break;
      case kEndOfTrack:
        return fallback;
      default:
        break;
    }
  }
}

uint16_t CountMeasures(const uint8_t* first) {
  uint16_t boundaries = 0;
  for (const uint8_t* event = first; event[0] != kEndOfTrack; event = NextEvent(event)) {
    if (event[0] == kMeasureEnd || event[0] == kSameMeasure) {
      ++boundaries;
    }
  }
  return boundaries;
}

void ResolveSameMeasureLinks(uint8_t* trackData, uint8_t* firstEvent) {
  const uint32_t size = TrackBlockSize(trackData);
  // The measure boundaries in order, found once: looking each reference's measure up from the
  // track's start would read the track once per reference.
  std::vector<uint8_t*> boundaries;
  bool unresolved = false;
  for (uint8_t* event = firstEvent; event[0] != kEndOfTrack; event = NextEvent(event)) {
    if (event[0] == kMeasureEnd || event[0] == kSameMeasure) {
      boundaries.push_back(event);
    }
    unresolved = unresolved || (event[0] == kSameMeasure &&
                                SameMeasureLinkTarget(event, trackData, size) == nullptr);
  }
  if (!unresolved) {
    return;
  }
  for (uint8_t* event : boundaries) {
    if (event[0] != kSameMeasure) {
      continue;
    }
    // A link into the track was resolved by an earlier preparation (or came so in the file) and
    // stays. A link past the track's end is never followed, so its measure is looked up here
    // like that of an unresolved one, once, instead of at every reading.
    if (SameMeasureLinkTarget(event, trackData, size) != nullptr) {
      continue;
    }
    // As FindMeasure finds it: after a measure end, or the same-measure event itself.
    const int m = SameMeasureNumber(event);
    const uint8_t* target = nullptr;
    if (m <= 0) {
      target = firstEvent;
    } else if (static_cast<size_t>(m) <= boundaries.size()) {
      const uint8_t* end = boundaries[static_cast<size_t>(m) - 1];
      target = end[0] == kMeasureEnd ? NextEvent(end) : end;
    }
    if (target != nullptr) {
      StoreSameMeasureLink(event, trackData, firstEvent, target);
    }
  }
}

}  // namespace taktor::engine
