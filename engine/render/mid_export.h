// Export of a song to a Standard MIDI File, format 1: a conductor track (title, memo, time
// signature and key, the tempo of every tick as playback times it), then one track per song
// track that sends anything (named after its comment, with its port and channel), or with
// `mergePorts` one track per logical port used, A before B. The messages, their order per port
// and their ticks are the interpreter's in either layout.
#pragma once

#include <string>

#include "engine/render/offline_render.h"

namespace taktor::render {

struct MidExportResult {
  OfflineResult render;
  bool written = false;
  std::string error;  // "PATH: reason" when the file was not written
};

struct MidOptions {
  bool mergePorts = false;
  uint64_t maxBytes = uint64_t{2} << 30;  // the export fails rather than grow past this
  // A cut at OfflineOptions::maxUs fades the channel volumes (CC 7) out over these seconds.
  double fadeSeconds = 0;
};

// The engine must be open; an empty `songPath` exports the song it has loaded. The file is
// written only when the song loaded; it is written beside
// the target and renamed into place when complete.
MidExportResult ExportMid(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const MidOptions& mid = {});

}  // namespace taktor::render
