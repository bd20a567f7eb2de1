// Loops, same-measure references and track errors: the flow of reading inside one track,
// shared by the song scan and the interpreters.
#include "engine/song/track_flow.h"

#include "engine/song/event_commands.h"
#include "engine/song/song_prepare.h"
#include "engine/song/track_events.h"

namespace taktor::engine {

const uint8_t kEndOfTrackEvent[6] = {command::kEndOfTrack, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {

using command::kSameMeasure;

// Target of one same-measure event, or null when its measure does not exist. A link offset
// that points outside the track's events is not trusted and the measure is looked up instead.
// Preparation counted the track's measures, so a reference beyond the last one is known to
// lead nowhere without reading the track again.
const uint8_t* SameMeasureTarget(const uint8_t* event, const TrackState& track) {
  if (const uint8_t* linked = SameMeasureLinkTarget(event, track.trackData, track.dataSize)) {
    return linked;
  }
  const int measure = SameMeasureNumber(event);
  if (measure > track.measureCount) {
    return nullptr;
  }
  return FindMeasure(measure, track.firstEvent, nullptr);
}

// Arrival at the end of an endless loop: true when the loop limit says its track has played its
// last pass. The fade is planned at the play start from the song scan; the pass before the last
// foresees the end one pass length ahead, which moves the fade on where the two differ.
bool LastEndlessPass(LoopFrame& frame) {
  LoopLimit& limit = g_engine.loopLimit;
  if (limit.passes == 0) {
    return false;
  }
  ++frame.passes;
  const uint32_t passSteps = limit.step - frame.startTick;
  frame.startTick = limit.step;
  if (frame.passes >= limit.passes) {
    return true;
  }
  if (frame.passes + 1 == limit.passes && limit.fadeSeconds != 0 && passSteps != 0) {
    const uint32_t end = limit.step + passSteps;
    if (end > limit.fadeEnd) {
      limit.PlanFade(end, g_engine.usPerTick.load(std::memory_order_relaxed));
    }
  }
  return false;
}

}  // namespace

void FailTrack(TrackState& track, int16_t code) {
  track.errorCode = code;
  track.active = 0;
  g_engine.liveTrackMask.fetch_and(~track.trackBit);
  track.currentEvent = kEndOfTrackEvent;
}

bool StartLoop(TrackState& track, uint32_t tick) {
  if (track.loopDepth >= kMaxLoopDepth) {
    FailTrack(track, TRACK_ERR_LOOP_DEPTH);
    return false;
  }
  track.loopStack[track.loopDepth] = {track.currentEvent, nullptr, nullptr, tick, 0, 0};
  ++track.loopDepth;
  return true;
}

const uint8_t* EndLoop(TrackState& track, const uint8_t* after, uint16_t count) {
  if (track.loopDepth <= 0) {
    return after;  // a loop end without a loop start is skipped
  }
  LoopFrame& frame = track.loopStack[track.loopDepth - 1];
  if (frame.loopEnd == nullptr) {
    // First arrival: a borrowed measure that is being read is parked for the loop's duration.
    frame.loopEnd = after;
    frame.savedReturn = track.sameMeasureReturn;
    frame.remaining = count;
    track.sameMeasureReturn = nullptr;
  }
  if (frame.remaining == 0) {
    // Count 0 repeats for ever, unless the loop limit ends the track.
    if (!LastEndlessPass(frame)) {
      return frame.loopStart;
    }
    --track.loopDepth;
    return kEndOfTrackEvent;
  }
  if (--frame.remaining != 0) {
    return frame.loopStart;
  }
  --track.loopDepth;
  if (frame.savedReturn != nullptr) {
    track.sameMeasureReturn = frame.savedReturn;
  }
  return after;
}

const uint8_t* FollowSameMeasure(const uint8_t* event, TrackState& track, const uint8_t* fallback) {
  int links = 0;
  for (;;) {
    const uint8_t* target = SameMeasureTarget(event, track);
    if (target == nullptr) {
      // The measure does not exist: reading goes on after the reference, and since no measure
      // is borrowed there is nothing to return to at the next measure end.
      track.sameMeasureReturn = nullptr;
      return fallback;
    }
    if (target[0] != kSameMeasure) {
      return target;
    }
    if (++links >= kMaxSameMeasureLinks) {
      FailTrack(track, TRACK_ERR_LINK_CHAIN);
      return kEndOfTrackEvent;
    }
    event = target;
  }
}

}  // namespace taktor::engine
