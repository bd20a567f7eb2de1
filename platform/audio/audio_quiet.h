// Keeps the audio libraries' own messages off the terminal.
//
// FluidSynth's log is routed to the process's log (platform/log.h): its errors and panics once
// each (a repeated message is said only the first time) as errors, "Built-in Synth: <message>";
// its warnings as information, the rest as debug lines. While a QuietAudioProbe lives,
// FluidSynth's messages are debug lines only and alsa-lib's error output is dropped: a driver
// that fails while others are tried is not an error yet; the caller says so once none opened,
// with the reason TakeProbeMessage kept. libjack is kept from starting a JACK server of its own.
#pragma once

#include <string>

namespace taktor::platform {

// Installs the routing of FluidSynth's log (again: a renderer may have installed its own).
void RouteSynthLog();

// FluidSynth's last error during a probe (and forgets it); "" when it said none.
std::string TakeProbeMessage();

class QuietAudioProbe {
 public:
  QuietAudioProbe();
  ~QuietAudioProbe();
  QuietAudioProbe(const QuietAudioProbe&) = delete;
  QuietAudioProbe& operator=(const QuietAudioProbe&) = delete;
};

}  // namespace taktor::platform
