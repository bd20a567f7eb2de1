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

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/output_device.h"

namespace taktor::platform {

// One MIDI port as a listing finds it.
struct MidiPortListing {
  std::string key;   // its port system and full name: the same port in every listing
  std::string name;  // its display name (device_names.h), not yet made unique in the list
  DeviceKind kind;
  // Makes the device, listed under `displayName`.
  std::function<std::shared_ptr<OutputDevice>(const std::string& displayName)> make;
};

// A fresh listing of the ports, in the system's order, ALSA first.
std::vector<MidiPortListing> ListMidiPorts();

// The kind of an ALSA sequencer port, from its name ("client:port") and its port type bits
// (snd_seq_port_info_get_type): "Midi Through" is a through port, a port whose type says
// hardware is a hardware port, and every other (a program's synth, monitor or bridge) a port.
DeviceKind AlsaPortKind(const std::string& name, unsigned portType);

}  // namespace taktor::platform
