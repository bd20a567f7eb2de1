#include "platform/midi/handles/midi_backends.h"

#include "platform/midi/alsa/alsa_ports.h"
#include "platform/midi/driver/driver_ports.h"
#include "platform/midi/jack/jack_midi_client.h"
#include "platform/midi/recorder/midi_recorder_device.h"
#include "platform/midi/synth/builtin_synth_device.h"

namespace taktor::platform {
namespace {

const MidiBackend* const kBackends[] = {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
    &kBuiltinSynthBackend,
#endif
    &kMidiRecorderBackend, &kDriverPortsBackend, &kAlsaBackend, &kJackBackend,
};

}  // namespace

std::span<const MidiBackend* const> MidiBackends() {
  return kBackends;
}

std::vector<MidiPortListing> ListAllBackends() {
  std::vector<MidiPortListing> all;
  for (const MidiBackend* backend : MidiBackends()) {
    if (!backend->absence().empty()) {
      continue;
    }
    for (MidiPortListing& listing : backend->list()) {
      all.push_back(std::move(listing));
    }
  }
  return all;
}

std::vector<AbsentBackend> AbsentMidiBackends() {
  std::vector<AbsentBackend> absent;
  for (const MidiBackend* backend : MidiBackends()) {
    std::string reason = backend->absence();
    if (!reason.empty()) {
      absent.push_back({backend->name, std::move(reason)});
    }
  }
  return absent;
}

}  // namespace taktor::platform
