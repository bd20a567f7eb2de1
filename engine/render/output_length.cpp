/*
 * Finds a render's result by running the loaded song through RenderLoadedSong into a sink that
 * drops everything, and answers an endless song without rendering it.
 */
#include "engine/render/output_length.h"

#include <optional>

#include "engine/engine_state.h"
#include "engine/render/song_view.h"

namespace taktor::render {
namespace {

class NoSink final : public OfflineSink {
 public:
  void Message(int /*port*/, OfflinePosition /*at*/, const uint8_t* /*msg*/, size_t /*n*/,
               bool /*preRoll*/) override {}
  void TickLength(OfflinePosition /*at*/, uint64_t /*divisor*/) override {}
};

}  // namespace

OfflineResult RenderWithoutOutput(const OfflineOptions& options) {
  if (engine::g_engine.loopLimit.passes == 0) {
    const std::optional<SongView> view = LoadedSong();
    if (view && view->endlessLoop) {
      OfflineResult endless;
      endless.cut = true;
      endless.end.timeUs = options.maxUs;
      return endless;
    }
  }
  OfflineOptions quiet = options;
  // Only the copy loses its callback; its cancel flag stays, so a cancel ends this silent pass
  // too.
  quiet.progress = nullptr;
  NoSink sink;
  return RenderLoadedSong(quiet, sink);
}

}  // namespace taktor::render
