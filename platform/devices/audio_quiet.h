// Keeps the audio libraries' own messages off the terminal.
//
// FluidSynth's log is routed here: its errors and panics print once each (a repeated message is
// said only the first time), as "Built-in Synth: <message>"; warnings, information and debug
// output are dropped. While a QuietAudioProbe lives, nothing of FluidSynth's log and nothing of
// alsa-lib's error output prints: trying an audio driver that fails is not an error the user
// needs to read about. libjack is kept from starting a JACK server of its own.
#pragma once

namespace taktor::platform {

// Installs the routing of FluidSynth's log (again: a renderer may have installed its own).
void RouteSynthLog();

class QuietAudioProbe {
 public:
  QuietAudioProbe();
  ~QuietAudioProbe();
  QuietAudioProbe(const QuietAudioProbe&) = delete;
  QuietAudioProbe& operator=(const QuietAudioProbe&) = delete;
};

}  // namespace taktor::platform
