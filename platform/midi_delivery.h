// What the scheduling MIDI outputs (JACK ports) could not deliver as asked, counted by the
// threads that deliver (no lock, no allocation there) and taken by a front end after a play.
//
// - deferred: messages a full port buffer could not take in their cycle; they went out first
//   in the next one, one period late. Not lost.
// - tooLarge: messages larger than an empty port buffer of the server; they can never go out.
// - queueFull: blocks the port's queue to the server had no room for (the server took nothing
//   for a while).
// - missedCycles: server cycles the output's process callback did not run in (the frame time
//   jumped past them); what fell due in them went out late.
// - overruns: server cycles that did not finish in time while a session was open; JACK drops
//   the MIDI events of such a cycle, on any system, so some messages may be lost with them.
#pragma once

#include <cstdint>

namespace taktor::platform {

struct MidiDelivery {
  uint64_t sessions = 0;  // scheduling sessions opened
  uint64_t deferred = 0;
  uint64_t tooLarge = 0;
  uint64_t queueFull = 0;
  uint64_t missedCycles = 0;
  uint64_t overruns = 0;

  uint64_t Lost() const { return tooLarge + queueFull; }
};

enum class MidiDeliveryCount {
  kSession,
  kDeferred,
  kTooLarge,
  kQueueFull,
  kMissedCycles,
  kOverruns
};

// From any thread, the real-time ones included.
void CountMidiDelivery(MidiDeliveryCount what, uint64_t n = 1);
// The counts since the last call; clears them.
MidiDelivery TakeMidiDelivery();

}  // namespace taktor::platform
