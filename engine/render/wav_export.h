// Export of a song to a WAV file through the built-in synth's renderer: 44.1 kHz (or 48 or
// 96 kHz), stereo, 16 bit. Every message goes to the synth at the sample its exact microsecond time
// falls on; the synth starts what it asks for with its next 64-frame block (at most 1.5 ms late,
// never early). The audio between two messages is rendered in one stretch, so that the synth mixes
// many blocks at once, and goes to the file in large writes.
#pragma once

#include <string>

#include "engine/render/audio_encoding.h"
#include "engine/render/offline_render.h"
#include "platform/audio/synth_renderer.h"

namespace taktor::render {

// The synth as the export builds it: 128 voices, more than the GM sound modules of the time
// had (a dense arrangement rarely needs more at once; beyond that FluidSynth ends released and
// quiet voices first), rendered by as many threads as the machine has cores, up to 8 (more gain
// little: FluidSynth shares out the voices anew for every stretch between two messages), and
// fed from one thread only.
platform::SynthOptions OfflineSynthOptions();

// 44100, 48000 or 96000.
bool IsWavSampleRate(uint32_t rate);

struct WavOptions {
  std::string soundfont;  // "" = the system's SoundFonts (a GS set first, soundfont.h); one
                          // that does not exist is warned of, and the system's are used
  uint32_t sampleRate = 44100;
  // Another container than WAV: the WAV file is rendered beside the target, then encoded into
  // it with the song's title and memo as tags (Opus only at 48000 Hz).
  AudioContainer container = AudioContainer::kWav;
  double fadeSeconds = 0;                 // fade out before a cut at OfflineOptions::maxUs
  uint64_t maxBytes = uint64_t{2} << 30;  // the export fails rather than grow past this
  platform::SynthOptions synth = OfflineSynthOptions();
  // Loud passages are turned down to stay below full scale; without, they clip (to compare).
  bool limit = true;
};

struct WavExportResult {
  OfflineResult render;
  bool written = false;
  std::string error;  // why nothing was written, when the song itself loaded
  uint64_t frames = 0;
  int peakVoices = 0;  // most voices sounding at once (sampled once per rendered stretch)
};

// An empty `songPath` exports the song the engine has loaded.
WavExportResult ExportWav(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const WavOptions& wav);

}  // namespace taktor::render
