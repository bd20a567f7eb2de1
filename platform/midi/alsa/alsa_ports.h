// The ALSA sequencer's MIDI output ports, through RtMidi. A sequencer that does not answer (no
// device node, no access to it) lists nothing; no exception leaves these functions.
//
// Setting ([MIDI Ports] in platform.ini):
//   ClientName=  the client name the port systems show for this program (default "Taktor"). A
//                JACK client's name also names its socket in /dev/shm, for every JACK server
//                alike: two processes that use one name with two different servers at the same
//                time take each other's notifications, and their connections fail. Processes
//                that run side by side on servers of their own need names of their own.
#pragma once

#include <string>

#include "platform/midi/midi_backend.h"
#include "platform/midi/output_device.h"

namespace taktor::platform {

// The sequencer's ports in its order, each under the key "alsa:" and RtMidi's name of it.
extern const MidiBackend kAlsaBackend;

// The kind of an ALSA sequencer port, from its name ("client:port") and its port type bits
// (snd_seq_port_info_get_type): "Midi Through" is a through port, a port whose type says
// hardware is a hardware port, and every other (a program's synth, monitor or bridge) a port.
DeviceKind AlsaPortKind(const std::string& name, unsigned portType);

}  // namespace taktor::platform
