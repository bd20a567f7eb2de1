// The JACK MIDI outputs: one JACK client of this process's own carries every open JACK port.
// Its process callback writes each message at the frame of its time stamp (the engine clock's
// time at which the timer thread handed it over), one server period later than that: the
// latency is one period, always, and messages keep their spacing within a period instead of
// landing on its boundary.
//
// A server that goes away (its shutdown callback, or a port whose messages are not taken within
// kJackSendDeadlineMs) closes the sessions on it: they drop what they are sent, the reason is
// logged as an error for each port that was open ("the JACK server stopped: Port hears nothing
// more"), and nothing waits on the server again; the play goes on without the port. The next list
// or open joins whatever server runs then.
//
// A port that goes away while the server stays (its client closed or unregistered it) gives one
// warning for each session that was sending to it; the session stays open and silent, and when a
// port of that name comes back it is connected again and played to (one more line says so).
//
// The client's name is [MIDI Ports] ClientName= (alsa_ports.h says why processes that use
// servers of their own side by side need names of their own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/midi_backend.h"
#include "platform/midi/output_device.h"

namespace taktor::platform {

// How long a port's queue to the server may stay full before the server is taken for gone.
constexpr uint32_t kJackSendDeadlineMs = 250;

// Whether the process's client is on a JACK server now; when it is not, it joins whatever server
// runs (none is started).
bool JackServerJoined();

// The full names ("client:port") of the JACK MIDI input ports of other clients, in the server's
// order; empty when no server runs (none is started).
std::vector<std::string> JackMidiPortNames();

// Whether each of `names` (full port names) is flagged physical: a device behind the server, or a
// bridge to one. False for a port that is not there.
std::vector<bool> JackPortsPhysical(const std::vector<std::string>& names);

// A device that opens a session on JACK port `portName` (a full name), listed as `displayName`.
std::shared_ptr<OutputDevice> MakeJackPortDevice(const std::string& portName,
                                                 const std::string& displayName,
                                                 DeviceKind kind = DeviceKind::kPort);

// The server's MIDI input ports in its order, each under the key "jack:" and its full name.
extern const MidiBackend kJackBackend;

}  // namespace taktor::platform
