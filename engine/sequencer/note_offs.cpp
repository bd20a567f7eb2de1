// Moving the song forward in time: the step delay records of both rings and the queued
// note-offs that fall due on the way. Runs where FillStep runs; allocates nothing.
//
// Time is the interpreter's clock (noteClock); every queued note-off waits in the note-off queue
// under the step it falls due at, so a step looks only at the earliest one and at those it sends.
//
// The note-offs due at one moment may not all fit into one staging block. The sweep then stops
// at the first one that does not fit and is picked up by the next call, after the full block
// has gone into the ring. The clock does not move on while a note-off is due, so an interrupted
// sweep loses or repeats none, and FillStep lets no track event run before the sweep is
// complete. Due note-offs go out in track and slot order (the queue's order among equal steps).
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/output_ring.h"

namespace taktor::engine {
namespace {

// Beyond any gate (16 bits in RCP3.0 files).
constexpr int32_t kNoNoteOff = 0x7FFFFFFF;

// The last sweep stopped at a note-off that did not fit: due ones are left. Cleared by the next
// step that finds none due (a reset may have emptied the queue since).
bool g_sweepCut = false;

// Steps from now to the earliest queued note-off.
int32_t NearestGate() {
  const DueQueue<kMaxTrackCount* kNoteOffSlots>& queue = g_engine.noteOffQueue;
  return queue.Empty() ? kNoNoteOff : static_cast<int32_t>(queue.TopDue() - g_engine.noteClock);
}

// Sends the note-offs that are due, until one does not fit into its block; the rest stay due.
void SendDue() {
  auto& queue = g_engine.noteOffQueue;
  const uint8_t kind = g_engine.noteOffStatus;
  while (!queue.Empty() && queue.TopDue() <= g_engine.noteClock) {
    const int id = queue.TopId();
    TrackState& track = g_engine.tracks[id / kNoteOffSlots];
    PendingNoteOff& entry = track.noteOffTable[id % kNoteOffSlots];
    const uint8_t status = static_cast<uint8_t>(kind | entry.channel);
    const int16_t runningStatus = g_engine.stagingBuffer[entry.port]->runningStatus;
    if (!BlockRoom(entry.port, runningStatus == status ? 2 : 3)) {
      g_sweepCut = true;
      return;
    }
    g_engine.messageOrigin.track = id / kNoteOffSlots;
    BlockChannelMessage(entry.port, status, entry.key, 0);
    g_engine.messageOrigin.track = -1;
    interpreter_detail::FreeNoteOff(track, entry);
  }
  g_sweepCut = false;
}

void PutStepDelay(int32_t steps) {
  RingPut3Word(0, REC_STEP_DELAY, static_cast<uint16_t>(steps));
  RingPut3Word(1, REC_STEP_DELAY, static_cast<uint16_t>(steps));
  g_engine.noteClock += static_cast<uint64_t>(steps);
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
  const int32_t gate = NearestGate();
  if (gate == 0) {
    // An interrupted sweep, or notes of a channel just muted: they go out before time moves on.
    BlocksBegin();
    SendDue();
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
    // Held: the note-offs due at the end go out first when the song goes on from there.
    g_sweepCut = gate == n;
    return n;
  }
  PutStepDelay(gate);
  BlocksBegin();
  SendDue();
  return gate;
}

}  // namespace taktor::engine
