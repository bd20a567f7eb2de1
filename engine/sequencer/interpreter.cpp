// FillStep: writes the song out instant by instant, ahead of real time. Each call advances to
// the next moment at which a track event is due (writing the step delays and the note-offs on
// the way), then runs every due track and moves the instant's MIDI bytes into the rings. Runs
// on the application's thread while play start fills the rings, afterwards on the timer thread
// behind the timer service's busy flag; never twice at once, and it allocates nothing.
#include "engine/sequencer/interpreter.h"

#include <algorithm>
#include <cstdint>

#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/loop_fade.h"
#include "engine/sequencer/mix_control.h"
#include "engine/sequencer/output_ring.h"

namespace taktor::engine {
namespace {

using interpreter_detail::Instant;
using interpreter_detail::NextEventDistance;

constexpr uint32_t kNoStop = UINT32_MAX;

void CountDownTracks(int32_t steps) {
  g_engine.loopLimit.step += static_cast<uint32_t>(steps);
  for (TrackState& track : SongTracks()) {
    if (track.active) {
      track.stepCountdown -= steps;
    }
  }
}

// The blocks that step delays closed are opened again, port by port: a port whose block still
// holds bytes of this instant (a call that stopped for room) keeps them.
void OpenClosedBlocks() {
  for (int port = 0; port < 2; ++port) {
    if (BlockState(port) == BLOCK_CLOSED) {
      BlockBegin(port);
    }
  }
}

}  // namespace

int32_t interpreter_detail::NextEventDistance() {
  if (g_engine.liveTrackMask.load(std::memory_order_relaxed) == 0) {
    return kNoMoreEvents;
  }
  int32_t smallest = -1;
  for (const TrackState& track : SongTracks()) {
    if (track.active && (smallest < 0 || track.stepCountdown < smallest)) {
      smallest = track.stepCountdown;
    }
  }
  if (smallest < 0) {
    g_engine.liveTrackMask.store(0, std::memory_order_relaxed);
    return kNoMoreEvents;
  }
  return smallest;
}

int16_t FillStep() {
  return FillStepUntil(kNoStop);
}

int16_t FillStepUntil(uint32_t stop) {
  if (g_engine.workTrackMask.load(std::memory_order_relaxed) == 0) {
    return 0;
  }
  const bool retriedB = BlockRetry(1);
  const bool retriedA = BlockRetry(0);
  if (!retriedA || !retriedB) {
    return 0;
  }

  SilenceMutedNotes();
  int32_t n = LoopFadeDistance(NextEventDistance());
  // Up to the stop, and no further: the song's end (kNoMoreEvents) is not held up by it.
  const uint32_t left = stop - std::min(stop, g_engine.loopLimit.step);
  const bool capped = stop != kNoStop && n != kNoMoreEvents && static_cast<uint32_t>(n) >= left;
  if (capped) {
    n = static_cast<int32_t>(left);
  }
  int32_t total = 0;
  while (n > 0 || (!capped && interpreter_detail::NoteOffSweepPending())) {
    const int32_t advanced = AdvanceTime(n, capped);
    if (advanced < 0) {
      CountDownTracks(total);
      return 0;
    }
    if (advanced == kNoMoreEvents) {
      g_engine.workTrackMask.store(0, std::memory_order_relaxed);
      return 0;
    }
    total += advanced;
    if (n != kNoMoreEvents) {
      n -= advanced;
    }
  }
  CountDownTracks(total);
  if (capped) {
    // The note-offs sent on the way belong before the stop.
    return BlockFlush(1) && BlockFlush(0) ? kStopReached : 0;
  }

  OpenClosedBlocks();
  Instant instant;
  for (TrackState& track : SongTracks()) {
    instant.maxMeasure = std::max(instant.maxMeasure, track.measureCounter);
    if (g_engine.liveTrackMask.load(std::memory_order_relaxed) != 0 && track.active &&
        track.stepCountdown == 0) {
      g_engine.messageOrigin.track = static_cast<int>(&track - g_engine.tracks);
      interpreter_detail::RunTrackTurn(track, instant);
    }
  }
  g_engine.messageOrigin.track = -1;

  ApplyLoopFade();
  if (instant.measureEnded) {
    if (!RingEnsure(*g_engine.outputRing[1], 3)) {
      return 0;
    }
    RingPut3Word(1, REC_MEASURE, instant.maxMeasure);
  }
  if (!instant.ok) {
    return 0;  // the open blocks stay open and the next call continues them
  }
  const bool flushedB = BlockFlush(1);
  const bool flushedA = BlockFlush(0);
  return flushedA && flushedB ? 1 : 0;
}

}  // namespace taktor::engine
