// A back end of the system's MIDI output list: a kind of device (the built-in synth, the MIDI
// Recorder, a driver library's ports, the ALSA sequencer's ports, JACK's), with its name, a check
// whether it can be listed now, and its listing. The handle layer builds the list from its table
// of back ends (platform/midi/handles/midi_backends.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/output_device.h"

namespace taktor::platform {

// One device as a listing finds it.
struct MidiPortListing {
  std::string key;   // its back end and full name: the same device in every listing
  std::string name;  // its display name (device_names.h), not yet made unique in the list
  DeviceKind kind;
  // Makes the device, listed under `displayName`.
  std::function<std::shared_ptr<OutputDevice>(const std::string& displayName)> make;
};

struct MidiBackend {
  const char* name;  // "ALSA", "JACK", ...
  // Why it cannot list its devices now ("no JACK server is running"); "" when it can.
  std::string (*absence)();
  // Its devices as they are now, in its own order; empty when it cannot list them. No exception
  // leaves it.
  std::vector<MidiPortListing> (*list)();
};

// The listing of a device that is made once and is the same in every listing (the program's
// own devices): `make` hands back `device` whatever the name.
MidiPortListing FixedListing(const std::string& key, std::shared_ptr<OutputDevice> device);

// An absence for back ends that can always be listed.
inline std::string AlwaysThere() {
  return {};
}

}  // namespace taktor::platform
