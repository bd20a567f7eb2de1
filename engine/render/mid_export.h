// Export of a song to a Standard MIDI File, format 1: a conductor track (title, memo, the tempo
// of every tick as playback times it) and one track per logical port used, A before B.
#pragma once

#include <string>

#include "engine/render/offline_render.h"

namespace taktor::render {

struct MidExportResult {
  OfflineResult render;
  bool written = false;
  std::string error;  // "PATH: reason" when the file was not written
};

// The engine must be open. The file is written only when the song loaded.
MidExportResult ExportMid(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options);

}  // namespace taktor::render
