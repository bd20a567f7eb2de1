// The built-in synth's sound engine: FluidSynth with its SoundFonts, fed complete MIDI messages
// and rendering 16-bit stereo, either on demand (offline, WAV) or through one of FluidSynth's
// audio drivers (real time). Send may be called from any thread while audio renders.
//
// It behaves like a General MIDI / GS sound module: the GS reset (F0 41 10 42 12 40 00 7F 00 41
// F7), GM System On (F0 7E 7F 09 01 F7) and System Reset (FF) return every channel to its
// power-on state and silence it; all sound off (controller 120) cuts the channel's voices at
// once, reset all controllers (121) and all notes off (123) act as MIDI defines them. Beyond what
// FluidSynth reads itself it follows a GS module's rhythm part assignment (a part that becomes a
// drum part plays the drum set), master volume (GS and universal), reverb and chorus types and
// levels, and part level and pan (module_messages.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// FluidSynth's opaque types, so that users of this header need not see FluidSynth's.
struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace taktor::platform {

// How the synth is built. The defaults suit real-time playback beside other threads.
struct SynthOptions {
  int polyphony = 256;     // voices at most; beyond them FluidSynth ends the least audible
  int cpuCores = 1;        // threads that render voices in parallel (FluidSynth's cpu-cores)
  bool threadSafe = true;  // false: Send and Render come from one thread only (offline)
  double gainDb = 0;       // the output's level against the synth's usual one
};

class SynthRenderer {
 public:
  SynthRenderer();
  ~SynthRenderer();
  SynthRenderer(const SynthRenderer&) = delete;
  SynthRenderer& operator=(const SynthRenderer&) = delete;

  // Creates the synth and loads `soundfont`. False (with Error()) on failure; the renderer is
  // then closed.
  bool Open(const std::string& soundfont, double sampleRate, const SynthOptions& options = {});
  // The same with several SoundFonts, loaded in order: a preset is taken from the last one that
  // has it (a GS set of variation sounds over the General MIDI set it completes).
  bool Open(const std::vector<std::string>& soundfonts, double sampleRate,
            const SynthOptions& options = {});
  void Close();
  bool IsOpen() const { return synth_ != nullptr; }
  double SampleRate() const { return sampleRate_; }

  // One complete MIDI message. Unknown or malformed messages are ignored.
  void Send(const uint8_t* msg, size_t n);
  // Renders `frames` frames of interleaved left/right samples; silence when not open.
  // Messages sent before the call sound from the first 64-frame block that FluidSynth starts
  // after them: at most 63 frames late, never early. Render as much as the next message allows
  // in one call; FluidSynth then mixes many blocks at once.
  void Render(int16_t* interleavedStereo, size_t frames);
  // The same in floating point, full scale at ±1.0 and nothing clipped, for a caller that mixes
  // or limits the sound before it is stored.
  void RenderFloat(float* interleavedStereo, size_t frames);
  // Voices sounding now (0 when not open).
  int ActiveVoices() const;

  // Plays in real time through FluidSynth's audio driver `driver` ("pipewire", "pulseaudio",
  // "alsa", "jack", ...). False when that driver does not open.
  bool StartAudio(const std::string& driver);
  void StopAudio();
  bool AudioRunning() const { return audio_ != nullptr; }

  std::string Error() const { return error_; }

 private:
  void SendSysEx(const uint8_t* msg, size_t n);
  // A module's power-on effects and master volume, after a reset message or at open.
  void ResetModule();
  void ApplyGsParameter(uint32_t address, uint8_t value);
  void SetMasterVolume(double share);
  void SetRhythmPart(int channel, bool drums);

  ::_fluid_hashtable_t* settings_ = nullptr;
  ::_fluid_synth_t* synth_ = nullptr;
  ::_fluid_audio_driver_t* audio_ = nullptr;
  double sampleRate_ = 0;
  double baseGain_ = 0;
  std::string error_;
};

}  // namespace taktor::platform
