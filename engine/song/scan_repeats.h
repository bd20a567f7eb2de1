// Repeats in the song scan's walk of one track. A track whose loops or same-measure links bring
// its reading back to where it was, in the same state but later in time, reads the same events
// again and again: a long loop with a tempo change in it, or a measure that links back before
// an endless loop's start. The walk notes its state at each jump (loop end, same-measure
// event, measure end) and, when it finds a state it has been in before, counts the repeats
// that are sure to read as the last one did at once: their events, ticks, tempo changes and the
// tempo map entries they make, up to the first point at which a repeat could read differently
// (a loop count running out, the tempo map filling, the event budget, a tick passing 2^32 where
// a loop's length is multiplied). What follows is walked again, so that the scan ends exactly
// where, and with exactly what, the walk of every event ends.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/song/tempo_map.h"

namespace taktor::engine {

// The scan's state of one track besides its TrackState.
struct ScanWalk {
  uint32_t tick = 0;
  uint32_t eventsRead = 0;
  bool tempoOutsideLoops = true;
  int hint = 0;               // where the tempo map's search starts
  uint32_t tempoChanges = 0;  // tempo events read
  bool mapFull = false;       // the map was full at the last tempo event read
  uint32_t multiplied = 0;    // loop lengths multiplied instead of walked
  uint32_t wrapped = 0;       // ticks that passed 2^32 (added) or stopped at its end (multiplied)
  int lowestDepth = 0;        // the fewest loops open since the repeats last noted the state
  uint32_t endlessEnd = 0;    // tick of the first arrival at an endless loop's end
  uint32_t endlessPass = 0;   // and the ticks of that loop's first pass
  bool endlessReached = false;
};

class ScanRepeats {
 public:
  // Forgets what the last track's walk noted.
  void Reset();
  // The walk entered a tempo change into the map.
  void Entered(const uint8_t* tempo, uint32_t tick);
  // At the top of the walk's loop, with `track.currentEvent` a jump: notes the state, or counts
  // the repeats since an equal state at once (changing `track`, `walk` and `map` as reading
  // them would have). `budget` is the most events the walk reads. Returns the events counted.
  uint32_t AtJump(TrackState& track, ScanWalk& walk, TempoMap& map, uint32_t budget);

 private:
  // Consecutive tempo changes entered at one tick: the first and the last count, since each
  // later one replaces the one before it unless the first filled the map.
  struct Run {
    uint32_t tick;
    uint32_t count;
    uint8_t first[4];
    uint8_t last[4];
  };
  static constexpr int kMaxRuns = kTempoMapCapacity;  // more fill the map in one repeat

  struct State {
    uint64_t liveTrackMask;
    const uint8_t* currentEvent;
    const uint8_t* sameMeasureReturn;
    int loopDepth;
    LoopFrame frames[kMaxLoopDepth];
    int16_t channel;
    int16_t active;
    ScanWalk walk;
    int mapCount;
  };

  void Note(const TrackState& track, ScanWalk& walk, const TempoMap& map);
  // How many repeats can be counted at once (0: none); `frame` is the loop whose count runs
  // down from repeat to repeat (-1: none), `countDrop` how far per repeat; `moves` says per
  // open loop which of its ticks and tempo counts each repeat moves on.
  static constexpr uint8_t kStartMoves = 1;
  static constexpr uint8_t kPassStartMoves = 2;
  static constexpr uint8_t kPassTemposMove = 4;
  uint32_t Repeats(const TrackState& track, const ScanWalk& walk, const TempoMap& map,
                   uint32_t budget, int* frame, uint32_t* countDrop, uint8_t* moves) const;
  // The track and the walk are where they were noted (its events, loops, channel, live tracks).
  bool AtNotedState(const TrackState& track, const ScanWalk& walk) const;
  // Every open loop repeats as noted; fills `frame`, `countDrop` and `moves` as Repeats says.
  bool LoopsRepeat(const TrackState& track, const ScanWalk& walk, int* frame, uint32_t* countDrop,
                   uint8_t* moves) const;
  // The repeats of `ticks` and `tempos` each that the tick's ceiling and the tempo map allow.
  uint32_t RepeatsTheClockAllows(const ScanWalk& walk, const TempoMap& map, uint32_t ticks,
                                 uint32_t tempos, uint32_t repeats) const;

  bool noted_ = false;
  State at_{};
  uint32_t jumps_ = 0;   // jumps since the state was noted
  uint32_t period_ = 1;  // jumps after which the state is noted again (doubling)
  Run runs_[kMaxRuns];
  int runCount_ = 0;
  bool runsLost_ = false;  // more runs than runs_ holds since the state was noted
  // The map's entries when the state was noted (for repeats that take no time).
  uint8_t mapAt_[(kTempoMapCapacity + 1) * kTempoMapEntrySize];
};

}  // namespace taktor::engine
