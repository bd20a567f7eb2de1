// The MIDI Mapper (device id -1) forwards to the user's default output. It looks, in order, at
//   1. $TAKTOR_MIDI_DEVICE,
//   2. [MIDI Mapper] Device= in platform.ini,
// each a device name (compared without regard to case) or a device id (decimal); a value that
// names no device there now is passed over. Then
//   3. the first ALSA port of a hardware device,
//   4. the first JACK port flagged physical,
//   5. the built-in synth.
// Other ports are never chosen by themselves: behind a program's port may be anything, a monitor
// that only listens as well ("Midi Through" among them).
#pragma once

#include <string>
#include <vector>

#include "platform/midi/output_device.h"

namespace taktor::platform {

constexpr const char* kMidiMapperName = "MIDI Mapper";

struct MapperCandidate {
  std::string name;
  DeviceKind kind;
  bool present = true;  // false: listed earlier, gone now
};

// The index in `devices` the mapper forwards to, -1 when there is none.
int ResolveMapperTarget(const std::vector<MapperCandidate>& devices);

// The name of the device the system's mapper forwards to now, "" when there is none.
std::string MapperTargetName();

}  // namespace taktor::platform
