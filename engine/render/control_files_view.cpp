/*
 * Flattens the engine's status of each control file the song names into a view of its own.
 */
#include "engine/render/control_files_view.h"

#include "engine/song/control_file.h"

namespace taktor::render {

std::vector<ControlFileView> LoadedControlFiles() {
  std::vector<ControlFileView> views;
  for (const engine::ControlFileStatus& file : engine::NamedControlFiles()) {
    // An empty path means not found; any nonzero port shows as 'B'.
    views.push_back({file.kind == engine::CONTROL_GSD, file.port == 0 ? 'A' : 'B', file.name,
                     !file.path.empty(), file.refusal});
  }
  return views;
}

}  // namespace taktor::render
