// Pieces of the track event interpreter shared by its files and by the S-MPU path: the state of
// the instant being written, block room for one message, the track's turn and the exclusive
// messages. Runs where
// FillStep runs (the application's thread before the timer starts, the timer thread after).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/engine_state.h"

namespace taktor::engine::interpreter_detail {

constexpr uint8_t kChannelOff = 0xFF;

// A track that reads this many events without any time passing can only be spinning in a
// loop whose body takes no time (a zero-step loop repeated endlessly). Such a track is stopped
// as a loop error, like a track nesting too many loops, so that its turn always ends. The count
// runs on over turns that stopped for room, since a body that writes bytes keeps filling the
// ring and would otherwise start afresh on every call.
constexpr uint32_t kMaxEventsWithoutTime = 1u << 18;

// Visits the used note-off entries of every track. pendingNoteOffs counts them, so the walk
// through a track's table stops at its last used entry.
template <typename Visit>
void ForEachQueuedNoteOff(Visit visit) {
  for (TrackState& track : SongTracks()) {
    int left = track.pendingNoteOffs;
    for (int slot = 0; left > 0 && slot < kNoteOffSlots; ++slot) {
      PendingNoteOff& entry = track.noteOffTable[slot];
      if (entry.inUse) {
        --left;
        visit(track, entry);
      }
    }
  }
}

// The note-off queue's id of a track's entry.
inline int NoteOffId(const TrackState& track, const PendingNoteOff& entry) {
  return static_cast<int>(&track - g_engine.tracks) * kNoteOffSlots +
         static_cast<int>(&entry - track.noteOffTable);
}
// The entry's note-off falls due `steps` steps from now (a new note, a note struck again while
// it sounds, or 0: a note of a channel just muted).
inline void ScheduleNoteOff(TrackState& track, PendingNoteOff& entry, uint32_t steps) {
  entry.due = g_engine.noteClock + steps;
  g_engine.noteOffQueue.Set(NoteOffId(track, entry), entry.due);
}
// The entry's note-off went out: the slot is free.
inline void FreeNoteOff(TrackState& track, PendingNoteOff& entry) {
  g_engine.noteOffQueue.Remove(NoteOffId(track, entry));
  std::memset(&entry, 0, sizeof entry);
  --track.pendingNoteOffs;
}

// True while the track is still heard (its bit is in the live mask).
inline bool Sounds(const TrackState& track) {
  return (g_engine.liveTrackMask.load(std::memory_order_relaxed) & track.trackBit) != 0;
}
// Takes the track out of the live mask: it reads on but is no longer heard.
inline void Silence(TrackState& track) {
  g_engine.liveTrackMask.fetch_and(~track.trackBit, std::memory_order_relaxed);
}

// What the turns of one instant hand back to FillStep.
struct Instant {
  uint16_t maxMeasure = 0;  // the measures the turns reached, and those they began at
  bool measureEnded = false;
  bool ok = true;  // false: a track waits for room and the instant is not complete
};

// Makes room for an n-byte message in the port's open block. A block that is too full but
// holds bytes goes into the ring first and a fresh block is begun, so a waiting message always
// gets an empty block; false only when that block cannot enter the ring (or an earlier one of
// this port is still waiting), and the track then waits for the consumer.
bool EnsureBlockRoom(int port, uint16_t n);
// Room for a channel message with `dataBytes` data bytes, counting the status byte only when
// running status does not cover it.
bool EnsureChannelRoom(int port, uint8_t status, uint16_t dataBytes);

// Runs the due events of one track until time passes, the track ends or it must wait.
void RunTrackTurn(TrackState& track, Instant& instant);

// The exclusive messages as bytes, F0 to F7, into `message`; each returns the length, 0 when
// nothing is to be sent. The user exclusive needs kUserExclusiveMessageSize bytes, the track
// exclusive kBlockDataSize (`next` receives the position after the 0xF7 events it read), the
// Roland message kRolandMessageSize.
constexpr uint16_t kUserExclusiveMessageSize = 27;  // F0, at most 25 data bytes, F7
constexpr uint16_t kRolandMessageSize = 11;
uint16_t BuildUserExclusive(const TrackState& track, const uint8_t* event, uint8_t* message);
uint16_t BuildTrackExclusive(const TrackState& track, const uint8_t* event, uint8_t* message,
                             const uint8_t** next);
uint16_t BuildRolandParameter(const TrackState& track, uint8_t p1, uint8_t p2, uint8_t* message);

// True while note-offs of an interrupted sweep are still unsent.
bool NoteOffSweepPending();

}  // namespace taktor::engine::interpreter_detail
