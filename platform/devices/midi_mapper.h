// The MIDI Mapper (device id -1) forwards to the user's default output. It looks, in order, at
//   1. $TAKTOR_MIDI_DEVICE,
//   2. [MIDI Mapper] Device= in platform.ini,
// each a device name (compared without regard to case) or a device id (decimal); a value that
// names no device in the list is passed over. Then
//   3. the first port (ALSA's "Midi Through" ports do not count: nothing plays behind them),
//   4. the built-in synth.
#pragma once

#include <string>
#include <vector>

#include "platform/devices/output_device.h"

namespace taktor::platform {

constexpr const char* kMidiMapperName = "MIDI Mapper";

struct MapperCandidate {
  std::string name;
  DeviceKind kind;
};

// The index in `devices` the mapper forwards to, -1 when there is none.
int ResolveMapperTarget(const std::vector<MapperCandidate>& devices);

// The name of the device the system's mapper forwards to now, "" when there is none.
std::string MapperTargetName();

}  // namespace taktor::platform
