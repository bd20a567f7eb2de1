// Output ports that a loaded driver library adds to the system's MIDI output list for as long
// as it is loaded (the S-MPU driver's outputs, played through its own sequencer). The list shows
// them after the system's devices; the MIDI Mapper never forwards to them, and opened as plain
// devices they answer "allocated". The devices belong to the platform, so a driver library can
// be unloaded while a listing still holds them.
#pragma once

#include <memory>
#include <vector>

#include "platform/midi/midi_backend.h"
#include "platform/midi/output_device.h"

namespace taktor::platform {

void AddDriverPort(const char* name);
void RemoveDriverPort(const char* name);
std::vector<std::shared_ptr<OutputDevice>> DriverPorts();

// The driver ports, each under the key "driver:NAME".
extern const MidiBackend kDriverPortsBackend;

}  // namespace taktor::platform
