// Counting the repeats of the song scan's walk at once (see scan_repeats.h).
#include "engine/song/scan_repeats.h"

#include <algorithm>
#include <cstring>

namespace taktor::engine {

void ScanRepeats::Reset() {
  noted_ = false;
  runCount_ = 0;
  runsLost_ = false;
}

void ScanRepeats::Entered(const uint8_t* tempo, uint32_t tick) {
  if (!noted_) {
    return;
  }
  if (runCount_ > 0 && runs_[runCount_ - 1].tick == tick) {
    Run& run = runs_[runCount_ - 1];
    ++run.count;
    std::memcpy(run.last, tempo, 4);
    return;
  }
  if (runCount_ == kMaxRuns) {
    runsLost_ = true;
    return;
  }
  Run& run = runs_[runCount_++];
  run.tick = tick;
  run.count = 1;
  std::memcpy(run.first, tempo, 4);
  std::memcpy(run.last, tempo, 4);
}

void ScanRepeats::Note(const TrackState& track, ScanWalk& walk, const TempoMap& map) {
  noted_ = true;
  walk.lowestDepth = track.loopDepth;
  at_.liveTrackMask = g_engine.liveTrackMask.load(std::memory_order_relaxed);
  at_.currentEvent = track.currentEvent;
  at_.sameMeasureReturn = track.sameMeasureReturn;
  at_.loopDepth = track.loopDepth;
  std::copy(track.loopStack, track.loopStack + std::max<int>(track.loopDepth, 0), at_.frames);
  at_.channel = track.channel;
  at_.active = track.active;
  at_.walk = walk;
  at_.mapCount = map.Count();
  if (!map.Full()) {
    std::memcpy(mapAt_, map.Entries(), static_cast<size_t>(map.Count()) * kTempoMapEntrySize);
  }
  runCount_ = 0;
  runsLost_ = false;
  jumps_ = 0;
}

bool ScanRepeats::AtNotedState(const TrackState& track, const ScanWalk& walk) const {
  const State& a = at_;
  const ScanWalk& was = a.walk;
  return track.currentEvent == a.currentEvent && track.sameMeasureReturn == a.sameMeasureReturn &&
         track.loopDepth == a.loopDepth && track.channel == a.channel && track.active == a.active &&
         g_engine.liveTrackMask.load(std::memory_order_relaxed) == a.liveTrackMask &&
         walk.tempoOutsideLoops == was.tempoOutsideLoops && walk.mapFull == was.mapFull;
}

// Every loop as it was: each of its ticks and tempo counts either as it was (not set on the way,
// and so not read on the way either: only a loop's own end reads them, and that sets them anew
// or leaves the loop) or as far behind as it was (set on the way, and so set as far ahead by
// each repeat). One loop's count may have run down, if that loop was never left on the way.
bool ScanRepeats::LoopsRepeat(const TrackState& track, const ScanWalk& walk, int* frame,
                              uint32_t* countDrop, uint8_t* moves) const {
  const ScanWalk& was = at_.walk;
  *frame = -1;
  *countDrop = 0;
  for (int i = 0; i < track.loopDepth; ++i) {
    const LoopFrame& now = track.loopStack[i];
    const LoopFrame& then = at_.frames[i];
    if (now.loopStart != then.loopStart || now.loopEnd != then.loopEnd ||
        now.savedReturn != then.savedReturn || now.passes != then.passes) {
      return false;
    }
    auto fixedOrMoving = [](uint32_t value, uint32_t valueWas, uint32_t base, uint32_t baseWas,
                            bool* moving) {
      *moving = value != valueWas;
      return !*moving || base - value == baseWas - valueWas;
    };
    bool startMoves = false;
    bool passMoves = false;
    bool tempoMoves = false;
    if (!fixedOrMoving(now.startTick, then.startTick, walk.tick, was.tick, &startMoves) ||
        !fixedOrMoving(now.passStartTick, then.passStartTick, walk.tick, was.tick, &passMoves) ||
        !fixedOrMoving(now.passTempoChanges, then.passTempoChanges, walk.tempoChanges,
                       was.tempoChanges, &tempoMoves)) {
      return false;
    }
    moves[i] =
        static_cast<uint8_t>((startMoves ? kStartMoves : 0) | (passMoves ? kPassStartMoves : 0) |
                             (tempoMoves ? kPassTemposMove : 0));
    if (now.remaining != then.remaining) {
      if (*frame >= 0 || now.remaining > then.remaining || now.remaining == 0 ||
          walk.lowestDepth <= i) {
        return false;
      }
      *frame = i;
      *countDrop = static_cast<uint32_t>(then.remaining - now.remaining);
    }
  }
  return true;
}

uint32_t ScanRepeats::RepeatsTheClockAllows(const ScanWalk& walk, const TempoMap& map,
                                            uint32_t ticks, uint32_t tempos,
                                            uint32_t repeats) const {
  const ScanWalk& was = at_.walk;
  if (ticks != 0 && walk.multiplied != was.multiplied) {
    // A loop length multiplied stops at the largest tick: repeats that are counted at once must
    // stay below it, as the one seen did.
    if (walk.wrapped != was.wrapped) {
      return 0;
    }
    repeats = std::min(repeats, (UINT32_MAX - walk.tick) / ticks);
  }
  if (tempos != 0 && at_.mapCount < kTempoMapCapacity) {
    if (ticks == 0) {
      // The same ticks again: the map must be as it was, so that the repeats change nothing.
      const bool same = map.Count() == at_.mapCount && walk.hint == was.hint &&
                        std::memcmp(map.Entries(), mapAt_,
                                    static_cast<size_t>(at_.mapCount) * kTempoMapEntrySize) == 0;
      if (!same) {
        return 0;
      }
    } else if (runsLost_) {
      return 0;
    }
  }
  return repeats;
}

uint32_t ScanRepeats::Repeats(const TrackState& track, const ScanWalk& walk, const TempoMap& map,
                              uint32_t budget, int* frame, uint32_t* countDrop,
                              uint8_t* moves) const {
  const ScanWalk& was = at_.walk;
  if (!AtNotedState(track, walk)) {
    return 0;
  }
  const uint32_t events = walk.eventsRead - was.eventsRead;
  const uint32_t ticks = walk.tick - was.tick;  // modulo 2^32, as the walk adds them
  const uint32_t tempos = walk.tempoChanges - was.tempoChanges;
  if (events == 0 || !LoopsRepeat(track, walk, frame, countDrop, moves)) {
    return 0;
  }
  uint32_t repeats = (budget - walk.eventsRead) / events;
  if (*frame >= 0) {
    // Each pass of that loop decides on a count of at least 2, as the repeat seen did.
    repeats = std::min(repeats, (track.loopStack[*frame].remaining - 1u) / *countDrop);
  }
  return RepeatsTheClockAllows(walk, map, ticks, tempos, repeats);
}

uint32_t ScanRepeats::AtJump(TrackState& track, ScanWalk& walk, TempoMap& map, uint32_t budget) {
  if (!noted_) {
    Note(track, walk, map);
    period_ = 1;
    return 0;
  }
  int frame = -1;
  uint32_t countDrop = 0;
  uint8_t moves[kMaxLoopDepth] = {};
  uint32_t repeats = Repeats(track, walk, map, budget, &frame, &countDrop, moves);
  const ScanWalk& was = at_.walk;
  const uint32_t ticks = walk.tick - was.tick;
  const uint32_t tempos = walk.tempoChanges - was.tempoChanges;
  if (repeats > 0 && tempos != 0 && ticks != 0 && at_.mapCount < kTempoMapCapacity) {
    // The repeats enter the same tempo changes, each repeat later by `ticks`, as long as the map
    // cannot fill within one (the repeat seen did not fill it either).
    uint32_t entered = 0;
    for (; entered < repeats && map.Count() + runCount_ < kTempoMapCapacity; ++entered) {
      const uint32_t shift = ticks * (entered + 1);
      for (int r = 0; r < runCount_; ++r) {
        const Run& run = runs_[r];
        map.Enter(run.first, run.tick + shift, &walk.hint);
        if (run.count > 1) {
          map.Enter(run.last, run.tick + shift, &walk.hint);
        }
      }
    }
    repeats = entered;
  }
  const uint32_t events = walk.eventsRead - was.eventsRead;
  if (repeats > 0) {
    walk.eventsRead += repeats * events;
    walk.tick += repeats * ticks;
    walk.tempoChanges += repeats * tempos;
    walk.multiplied += repeats * (walk.multiplied - was.multiplied);
    walk.wrapped += repeats * (walk.wrapped - was.wrapped);
    for (int i = 0; i < track.loopDepth; ++i) {
      LoopFrame& loop = track.loopStack[i];
      if ((moves[i] & kStartMoves) != 0) {
        loop.startTick += repeats * ticks;
      }
      if ((moves[i] & kPassStartMoves) != 0) {
        loop.passStartTick += repeats * ticks;
      }
      if ((moves[i] & kPassTemposMove) != 0) {
        loop.passTempoChanges += repeats * tempos;
      }
    }
    if (frame >= 0) {
      track.loopStack[frame].remaining =
          static_cast<uint16_t>(track.loopStack[frame].remaining - repeats * countDrop);
    }
    Note(track, walk, map);
    period_ = 1;
    return repeats * events;
  }
  if (++jumps_ >= period_) {
    Note(track, walk, map);
    period_ *= 2;
  }
  return 0;
}

}  // namespace taktor::engine
