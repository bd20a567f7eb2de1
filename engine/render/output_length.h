// Where a render's output would end, found by rendering the loaded song's messages into no sink:
// a small part of the time a synth takes for the audio.
#pragma once

#include "engine/render/offline_render.h"

namespace taktor::render {

// The result of rendering the loaded song with `options` (its progress left out). A song that
// loops for ever with no limit on its passes is cut at the time bound without being rendered.
OfflineResult RenderWithoutOutput(const OfflineOptions& options);

}  // namespace taktor::render
