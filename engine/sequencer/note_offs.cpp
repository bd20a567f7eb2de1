// Moving the song forward in time: the step delay records of both rings and the queued
// note-offs that fall due on the way. Runs where FillStep runs; allocates nothing.
//
// The note-offs due at one moment may not all fit into one staging block. The sweep then stops
// at the first one that does not fit and is picked up by the next call, after the full block
// has gone into the ring. Due note-offs are marked by a gateLeft of 0 until they are sent (a
// queued note never has gate 0 otherwise), so an interrupted sweep loses or repeats none, and
// FillStep lets no track event run before the sweep is complete.
//
// A step walks the queued note-offs twice: once for the nearest gate, once to count them down
// and send the due ones on the way.
#include <algorithm>
#include <cstring>

#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/output_ring.h"

namespace taktor::engine {
namespace {

// Beyond any gate (16 bits in RCP3.0 files).
constexpr int32_t kNoNoteOff = 0x7FFFFFFF;

// The last sweep stopped at a note-off that did not fit: due ones (gate 0) are left. Cleared by
// the next step that finds none due (a reset may have emptied the tables since).
bool g_sweepCut = false;

using interpreter_detail::ForEachQueuedNoteOff;

int32_t SmallestGate() {
  int32_t smallest = kNoNoteOff;
  ForEachQueuedNoteOff([&](TrackState&, PendingNoteOff& entry) {
    smallest = std::min<int32_t>(smallest, entry.gateLeft);
  });
  return smallest;
}

// Subtracts `steps` from every queued note-off; those that fall due stop at 0.
void CountDownGates(int32_t steps) {
  ForEachQueuedNoteOff([&](TrackState&, PendingNoteOff& entry) {
    entry.gateLeft = static_cast<uint16_t>(std::max<int32_t>(0, entry.gateLeft - steps));
  });
}

// Counts every queued note-off down by `steps` (0: only the rest of an interrupted sweep) and
// sends those that are due, in track and slot order, until one does not fit into its block; the
// others stay due, their gates at 0.
void CountDownAndSend(int32_t steps) {
  const uint8_t kind = g_engine.noteOffStatus;
  bool room = true;
  for (TrackState& track : SongTracks()) {
    int left = track.pendingNoteOffs;
    for (int slot = 0; left > 0 && slot < kNoteOffSlots; ++slot) {
      PendingNoteOff& entry = track.noteOffTable[slot];
      if (!entry.inUse) {
        continue;
      }
      --left;
      entry.gateLeft = static_cast<uint16_t>(std::max<int32_t>(0, entry.gateLeft - steps));
      if (entry.gateLeft != 0 || !room) {
        continue;
      }
      const uint8_t status = static_cast<uint8_t>(kind | entry.channel);
      const int16_t runningStatus = g_engine.stagingBuffer[entry.port]->runningStatus;
      if (!BlockRoom(entry.port, runningStatus == status ? 2 : 3)) {
        room = false;
        continue;
      }
      g_engine.messageOrigin.track = static_cast<int>(&track - g_engine.tracks);
      BlockChannelMessage(entry.port, status, entry.key, 0);
      g_engine.messageOrigin.track = -1;
      std::memset(&entry, 0, sizeof entry);
      --track.pendingNoteOffs;
    }
  }
  g_sweepCut = !room;
}

void PutStepDelay(int32_t steps) {
  RingPut3Word(0, REC_STEP_DELAY, static_cast<uint16_t>(steps));
  RingPut3Word(1, REC_STEP_DELAY, static_cast<uint16_t>(steps));
}

}  // namespace

namespace interpreter_detail {

bool NoteOffSweepPending() {
  return g_sweepCut;
}

}  // namespace interpreter_detail

int32_t AdvanceTime(int32_t n, bool holdAtEnd) {
  // Whatever the blocks hold belongs before the delay.
  const bool flushedB = BlockFlush(1);
  const bool flushedA = BlockFlush(0);
  if (!flushedA || !flushedB) {
    return -1;
  }
  if (!RingEnsureBoth(3)) {
    return -1;
  }
  const int32_t gate = SmallestGate();
  if (gate == 0) {
    // An interrupted sweep: its rest goes out before time moves on.
    BlocksBegin();
    CountDownAndSend(0);
    return 0;
  }
  g_sweepCut = false;
  if (gate == kNoNoteOff && n == kNoMoreEvents) {
    return kNoMoreEvents;
  }
  if (n <= 0) {
    return 0;
  }
  if (gate > n || (holdAtEnd && gate == n)) {
    PutStepDelay(n);
    CountDownGates(n);
    // Held: the note-offs due at the end go out first when the song goes on from there.
    g_sweepCut = gate == n;
    return n;
  }
  PutStepDelay(gate);
  BlocksBegin();
  CountDownAndSend(gate);
  return gate;
}

}  // namespace taktor::engine
