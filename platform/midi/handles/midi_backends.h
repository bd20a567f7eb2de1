// The back ends of the system's MIDI output list, in the order the list shows them: the
// program's own devices first (the built-in synth, the MIDI Recorder, a driver library's ports),
// so that their ids are the same whatever the system lists, then the system's port systems
// (ALSA, JACK). A device that comes later takes the next id (stable_device_ids.h), so this order
// is also the order in which ids are first given.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/midi/midi_backend.h"

namespace taktor::platform {

// The back ends this program was built with, in list order.
std::span<const MidiBackend* const> MidiBackends();

// Every back end's devices, in list order; a back end that cannot be listed now adds none.
std::vector<MidiPortListing> ListAllBackends();

struct AbsentBackend {
  std::string name;    // "JACK"
  std::string reason;  // "no JACK server is running"
};

// The back ends that cannot be listed now, and why, in list order.
std::vector<AbsentBackend> AbsentMidiBackends();

}  // namespace taktor::platform
