// The MIDI output ports of the system's port systems: the ALSA sequencer's (through RtMidi), then
// JACK's (through the process's own JACK client). A port system that does not answer (no
// sequencer device, no JACK server running) is skipped; no exception leaves these functions.
//
// Setting ([MIDI Ports] in platform.ini):
//   ClientName=  the client name the port systems show for this program (default "Taktor"). A
//                JACK client's name also names its socket in /dev/shm, for every JACK server
//                alike: two processes that use one name with two different servers at the same
//                time take each other's notifications, and their connections fail. Processes
//                that run side by side on servers of their own need names of their own.
#pragma once

#include <memory>
#include <vector>

#include "platform/devices/output_device.h"

namespace taktor::platform {

// A fresh list of the ports, in the system's order, ALSA first. Names are display names
// (device_names.h), unique across the whole list.
std::vector<std::shared_ptr<OutputDevice>> ListMidiPorts();

}  // namespace taktor::platform
