// "Built-in Synth": FluidSynth in process, heard through the first of FluidSynth's audio
// drivers that opens (pipewire, pulseaudio, alsa, jack), or rendered into a WAV file in real
// time when none does. Of the default drivers only those whose server or device is there are
// tried (audio_presence.h), and quietly (audio_quiet.h): on a machine without sound the user
// reads the one line "Built-in Synth: no audio output, writing <path>", once for each file.
//
// Settings ([Built-in Synth] in platform.ini; each environment variable named overrides its key):
//   SoundFont=    the SoundFont to load ($TAKTOR_SOUNDFONT; else the best set installed,
//                 soundfont.h)
//   Gain=         the output's level in dB against the usual one ($TAKTOR_SYNTH_GAIN; 0)
//   AudioDriver=  the drivers to try, comma-separated, instead of the default order
//                 ($TAKTOR_AUDIO_DRIVER); "wav" or "none" goes straight to the WAV file
//   WavFile=      where the WAV file goes ($TAKTOR_WAV_OUT; else a new
//                 taktor-out-YYYYMMDD-HHMMSS.wav, fresh_output_path.h)
// The synth keeps its SoundFont loaded from the first open on; the sound stops with the last
// close. A WAV file keeps growing across opens within one process and its header is brought up
// to date at every last close.
#pragma once

#include <memory>

#include "platform/audio/soundfont.h"
#include "platform/midi/midi_backend.h"
#include "platform/midi/output_device.h"

namespace taktor::platform {

constexpr const char* kBuiltinSynthName = "Built-in Synth";
constexpr double kMinGainDb = -60;
constexpr double kMaxGainDb = 20;

// The SoundFonts the synth loads with today's settings.
SoundFontChoice BuiltinSynthSoundFonts();
// The Gain= setting; 0 (with a warning) when it is no number within the limits above.
double BuiltinSynthGainDb();

std::shared_ptr<OutputDevice> MakeBuiltinSynthDevice();

// The process's one synth, under the key "synth".
extern const MidiBackend kBuiltinSynthBackend;

}  // namespace taktor::platform
