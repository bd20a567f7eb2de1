// Renders a song built by code into a .wav file in process and reads its samples back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/wav_export.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {

// The interleaved stereo samples of the song's export into `folder`; empty (with a failed
// expectation) when nothing was written.
std::vector<int16_t> RenderWav(const SongBuilder& song, const std::string& folder,
                               const render::WavOptions& wav,
                               const render::OfflineOptions& options = {});

}  // namespace taktor::test
