// FillStep: writes the song out instant by instant, ahead of real time. Each call advances to
// the next moment at which a track event is due (writing the step delays and the note-offs on
// the way), then runs the due tracks and moves the instant's MIDI bytes into the rings. The
// tracks wait in the track queue under the step of their next event, so a call touches only the
// tracks due in it. Runs on the application's thread while play start fills the rings,
// afterwards on the timer thread behind the timer service's busy flag; never twice at once, and
// it allocates nothing.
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

constexpr uint32_t kNoStop = UINT32_MAX;

// Steps until the next track is due, or kNoMoreEvents when no track takes part any more (the
// live mask is then cleared).
int32_t NextTrackDistance() {
  if (g_engine.liveTrackMask.load(std::memory_order_relaxed) == 0) {
    return kNoMoreEvents;
  }
  if (g_engine.trackQueue.Empty()) {
    g_engine.liveTrackMask.store(0, std::memory_order_relaxed);
    return kNoMoreEvents;
  }
  return static_cast<int32_t>(g_engine.trackQueue.TopDue() - g_engine.noteClock);
}

// Runs the turns of the tracks due now, in track order. A track that waits for room stays due
// now and is run again by the next call; a track that ended leaves the queue.
void RunDueTracks(Instant& instant) {
  DueQueue<kMaxTrackCount>& queue = g_engine.trackQueue;
  const uint64_t now = g_engine.noteClock;
  int due[kMaxTrackCount];
  int count = 0;
  while (!queue.Empty() && queue.TopDue() <= now) {
    due[count++] = queue.TopId();
    queue.Remove(queue.TopId());
  }
  for (int i = 0; i < count; ++i) {
    TrackState& track = g_engine.tracks[due[i]];
    if (!track.active) {
      continue;
    }
    track.stepCountdown = 0;
    if (g_engine.liveTrackMask.load(std::memory_order_relaxed) != 0) {
      g_engine.messageOrigin.track = due[i];
      interpreter_detail::RunTrackTurn(track, instant);
    }
    if (track.active) {
      queue.Set(due[i], now + static_cast<uint64_t>(track.stepCountdown));
    }
  }
  g_engine.messageOrigin.track = -1;
}

// Gives every queued track its steps to go from now in stepCountdown, where the S-MPU path,
// which counts them down, takes over from a song position this path ran up to.
void CountDownsAtStop() {
  const DueQueue<kMaxTrackCount>& queue = g_engine.trackQueue;
  for (int t = 0; t < g_engine.trackCount; ++t) {
    if (queue.Holds(t)) {
      g_engine.tracks[t].stepCountdown = static_cast<int32_t>(queue.DueOf(t) - g_engine.noteClock);
    }
  }
}

// The measure a measure record carries: the furthest any track has reached.
uint16_t MaxMeasure(const Instant& instant) {
  uint16_t measure = instant.maxMeasure;
  for (const TrackState& track : SongTracks()) {
    measure = std::max(measure, track.measureCounter);
  }
  return measure;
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
  int32_t n = LoopFadeDistance(NextTrackDistance());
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
      g_engine.loopLimit.step += static_cast<uint32_t>(total);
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
  g_engine.loopLimit.step += static_cast<uint32_t>(total);
  if (capped) {
    // The note-offs sent on the way belong before the stop.
    if (!BlockFlush(1) || !BlockFlush(0)) {
      return 0;
    }
    CountDownsAtStop();
    return kStopReached;
  }

  OpenClosedBlocks();
  Instant instant;
  RunDueTracks(instant);

  ApplyLoopFade();
  if (instant.measureEnded) {
    if (!RingEnsure(*g_engine.outputRing[1], 3)) {
      return 0;
    }
    RingPut3Word(1, REC_MEASURE, MaxMeasure(instant));
  }
  if (!instant.ok) {
    return 0;  // the open blocks stay open and the next call continues them
  }
  const bool flushedB = BlockFlush(1);
  const bool flushedA = BlockFlush(0);
  return flushedA && flushedB ? 1 : 0;
}

}  // namespace taktor::engine
