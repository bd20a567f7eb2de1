// JACK's place in the device list: the ports of whatever server runs, found through the
// process's own client (jack_midi_client.h); and whether a server answers at all, for the
// built-in synth's choice of audio driver.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/midi/device_names.h"
#include "platform/midi/jack/jack_midi_client.h"

#if defined(TAKTOR_HAVE_JACK)
#include <jack/jack.h>
#endif

namespace taktor::platform {
namespace {

#if defined(TAKTOR_HAVE_JACK)
void QuietJack(const char*) {}
#endif

// Asks with a client of its own, which is closed at once, so that asking never makes this
// process a member of the server's graph.
bool JackServerAnswers() {
#if defined(TAKTOR_HAVE_JACK)
  static const bool quiet = [] {
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    return true;
  }();
  (void)quiet;
  jack_status_t status;
  // A name of this process's own: a client's name also names its socket, whatever the server,
  // so processes asking different servers at once must not share one.
  static const std::string name = "taktor-probe-" + std::to_string(getpid());
  jack_client_t* probe = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (probe == nullptr) {
    return false;
  }
  jack_client_close(probe);
  return true;
#else
  return false;
#endif
}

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
    const std::string& port = jack[i];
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

// The entry points the platform looks up (midi/system_backends.h).
extern "C" const taktor::platform::MidiBackend* TaktorJackBackend() {
  return &taktor::platform::kJackBackend;
}
extern "C" bool TaktorJackServerRuns() {
  return taktor::platform::JackServerAnswers();
}
