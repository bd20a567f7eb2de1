// Export of a song to a WAV file through the built-in synth's renderer: 44.1 kHz, stereo,
// 16 bit, every message at the sample its exact microsecond time falls on.
#pragma once

#include <string>

#include "cli/offline_render.h"

namespace taktor::cli {

struct WavOptions {
  std::string soundfont;   // "" = the system's General MIDI SoundFont
  double fadeSeconds = 0;  // fade out before a cut at OfflineOptions::maxUs
};

struct WavExportResult {
  OfflineResult render;
  bool written = false;
  std::string error;  // why nothing was written, when the song itself loaded
  uint64_t frames = 0;
};

WavExportResult ExportWav(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const WavOptions& wav);

}  // namespace taktor::cli
