// Whether an audio system is there to be used, judged from the traces it leaves (device nodes,
// server sockets, a JACK server that answers) before anything tries to open it. Opening an
// absent system is slow and noisy: alsa-lib prints its configuration errors, libpulse and libjack
// may try to start a server of their own.
#pragma once

#include <string>

namespace taktor::platform {

// Where the audio systems leave their traces.
struct AudioPlaces {
  std::string soundDevices;     // ALSA's device nodes ("/dev/snd")
  std::string runtimeDir;       // the user's runtime folder, where servers put their sockets
  std::string pulseServer;      // $PULSE_SERVER: a PulseAudio server named explicitly
  std::string pipewireRemote;   // $PIPEWIRE_REMOTE: a PipeWire server named explicitly
  std::string pipewireRuntime;  // $PIPEWIRE_RUNTIME_DIR: where PipeWire's socket is instead
};

// The places of this system: $XDG_RUNTIME_DIR (else /run/user/<uid>) and the variables above.
AudioPlaces SystemAudioPlaces();

// Whether FluidSynth's audio driver `driver` has something to talk to:
//   alsa        a playback device node (pcmC*D*p) in soundDevices
//   pulseaudio  pulseServer, or the socket pulse/native in runtimeDir (PipeWire's PulseAudio
//               service makes it too)
//   pipewire    pipewireRemote, or the socket pipewire-0 in pipewireRuntime or runtimeDir
//   jack        a JACK server that answers (JackServerRuns)
// Any other driver is taken to be there: only opening it tells.
bool AudioDriverPresent(const std::string& driver, const AudioPlaces& places);

// Whether a JACK server (the default one, or $JACK_DEFAULT_SERVER) runs. Never starts one, and
// keeps libjack's complaints about a missing server off the terminal. libjack is reached through
// the MIDI back ends' library, which the first call loads (platform/midi/system_backends.h);
// false when that library is not there.
bool JackServerRuns();

}  // namespace taktor::platform
