/*
 * Joins the back ends into one ordered table that both listing and absence reports walk. Those
 * linked in directly are called through their own tables; ALSA and JACK go through wrappers that
 * fetch the real back end from a library at each call. Absence is asked anew every time, so the
 * answers follow the current state of the system.
 */
#include "platform/midi/handles/midi_backends.h"

#include "platform/midi/driver/driver_ports.h"
#include "platform/midi/recorder/midi_recorder_device.h"
#include "platform/midi/synth/builtin_synth_device.h"
#include "platform/midi/system_backends.h"

namespace taktor::platform {
namespace {

// A back end of the system backends' library (system_backends.h), reached through its entry
// point `kEntry`; the library is loaded when it is first asked.
template <const char* kEntry>
const MidiBackend* Loaded() {
  using Entry = const MidiBackend* (*)();
  const auto entry = reinterpret_cast<Entry>(SystemBackendEntry(kEntry));
  // Null covers both a library that did not load and one that lacks this entry; LoadedAbsence
  // tells the two apart by whether there is an error text.
  return entry != nullptr ? entry() : nullptr;
}

template <const char* kEntry>
std::string LoadedAbsence() {
  const MidiBackend* backend = Loaded<kEntry>();
  if (backend != nullptr) {
    return backend->absence();
  }
  const std::string why = SystemBackendsError();
  return why.empty() ? std::string(kSystemBackendsLibrary) + " has no " + kEntry : why;
}

template <const char* kEntry>
std::vector<MidiPortListing> LoadedList() {
  const MidiBackend* backend = Loaded<kEntry>();
  return backend != nullptr ? backend->list() : std::vector<MidiPortListing>{};
}

// These are named arrays because a template argument needs an object with static storage; a string
// literal cannot be passed directly.
constexpr char kAlsaEntry[] = "TaktorAlsaBackend";
constexpr char kJackEntry[] = "TaktorJackBackend";
// The display name is held here, so an absent back end can be named even when its library cannot
// be loaded.
const MidiBackend kAlsaPorts = {"ALSA", LoadedAbsence<kAlsaEntry>, LoadedList<kAlsaEntry>};
const MidiBackend kJackPorts = {"JACK", LoadedAbsence<kJackEntry>, LoadedList<kJackEntry>};

const MidiBackend* const kBackends[] = {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
    &kBuiltinSynthBackend,
#endif
    &kMidiRecorderBackend, &kDriverPortsBackend, &kAlsaPorts, &kJackPorts,
};

}  // namespace

std::span<const MidiBackend* const> MidiBackends() {
  return kBackends;
}

std::vector<MidiPortListing> ListAllBackends() {
  std::vector<MidiPortListing> all;
  for (const MidiBackend* backend : MidiBackends()) {
    // An empty reason means the back end can be listed; `list` is not called otherwise.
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
    // Asked once and kept, so the reason reported is the one that was tested.
    std::string reason = backend->absence();
    if (!reason.empty()) {
      absent.push_back({backend->name, std::move(reason)});
    }
  }
  return absent;
}

}  // namespace taktor::platform
