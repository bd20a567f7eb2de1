// Where a track's turn writes what its events produce. The MME path writes MIDI bytes into the
// staging block of the track's port and records into its ring; the S-MPU path writes sequencer
// words. The calls that write return false when their path lacks room: the track then waits at
// the event and resumes there on a later call. Implementations run where the interpreter runs
// and neither allocate nor lock.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

class TrackOutput {
 public:
  // Room for any event that checks no room of its own, before each event is read.
  virtual bool EventRoom(const TrackState& track) = 0;
  // A channel message on the track's port and channel; `kind` is its status without the
  // channel (0x90 note-on, 0xA0 to 0xE0).
  virtual bool ChannelMessage(const TrackState& track, uint8_t kind, uint8_t d1) = 0;
  virtual bool ChannelMessage(const TrackState& track, uint8_t kind, uint8_t d1, uint8_t d2) = 0;
  // Room for the three messages of a bank and program change at once.
  virtual bool BankAndProgramRoom(const TrackState& track) = 0;
  // An exclusive message of n > 0 bytes, F0 to F7.
  virtual bool Exclusive(const TrackState& track, const uint8_t* message, uint16_t n) = 0;
  // A tempo change to `ratio` (64ths of the song's tempo), at once when `step` is 0, otherwise
  // gliding by `step` per song step. Its room is part of EventRoom.
  virtual void TempoChange(const TrackState& track, uint8_t ratio, uint8_t step) = 0;
  // The track's measure counter moved on to `measure`.
  virtual void MeasureEnded(uint16_t measure) = 0;
  // The tick a loop start records for the loop limit (0 where no limit is kept).
  virtual uint32_t LoopStartTick() const = 0;

 protected:
  TrackOutput() = default;
  TrackOutput(const TrackOutput&) = default;
  TrackOutput& operator=(const TrackOutput&) = default;
  ~TrackOutput() = default;
};

}  // namespace taktor::engine
