// The back ends that use the system's MIDI libraries, the ALSA sequencer's ports (through
// RtMidi) and JACK's, are a library of their own: libTaktorBackends.so, beside this library.
// It is loaded at the first device list or open that asks for one of them, or for whether a
// JACK server runs; a program that lists and opens no device maps neither it nor RtMidi,
// alsa-lib, libjack and what they bring. It stays loaded for the rest of the run.
//
// Its entry points (C names, each taking nothing):
//   TaktorAlsaBackend     const MidiBackend*  the ALSA sequencer's ports (midi/alsa/alsa_ports.h)
//   TaktorJackBackend     const MidiBackend*  JACK's ports (midi/jack/jack_midi_client.h)
//   TaktorJackServerRuns  bool                whether a JACK server answers (none is started)
#pragma once

#include <string>

namespace taktor::platform {

constexpr const char* kSystemBackendsLibrary = "libTaktorBackends.so";

// The entry point `name` of the back ends' library, loading it the first time; null when the
// library does not load (said once in the log) or has no such entry.
void* SystemBackendEntry(const char* name);

// Why the library does not load, loading it the first time; "" when it loads.
std::string SystemBackendsError();

}  // namespace taktor::platform
