// JACK's place in the device list: the ports of whatever server runs, found through the
// process's own client (jack_midi_client.h).
#include <string>
#include <vector>

#include "platform/midi/device_names.h"
#include "platform/midi/jack/jack_midi_client.h"

namespace taktor::platform {
namespace {

std::string JackAbsence() {
#if defined(TAKTOR_HAVE_JACK)
  return JackServerJoined() ? "" : "no JACK server is running";
#else
  return "this build has no JACK";
#endif
}

std::vector<MidiPortListing> ListJackPorts() {
  std::vector<MidiPortListing> ports;
  const std::vector<std::string> jack = JackMidiPortNames();
  const std::vector<bool> physical = JackPortsPhysical(jack);
  for (size_t i = 0; i < jack.size(); ++i) {
    const DeviceKind kind = physical[i] ? DeviceKind::kPhysicalPort : DeviceKind::kPort;
    const std::string port = jack[i];
    ports.push_back({"jack:" + port, DisplayPortName(port, false), kind,
                     [port, kind](const std::string& displayName) {
                       return MakeJackPortDevice(port, displayName, kind);
                     }});
  }
  return ports;
}

}  // namespace

const MidiBackend kJackBackend = {"JACK", JackAbsence, ListJackPorts};

}  // namespace taktor::platform
