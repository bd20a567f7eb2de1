// Library start: runs once when the engine library is loaded (and may be called directly).
#include "engine/api/engine_settings.h"
#include "engine/engine_state.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

// There is no module instance handle on this platform; the engine's strings are compiled in.
constexpr uint16_t kEngineInstance = 1;

// LIBMAIN runs from the loader, possibly before other modules' initialisers: the state record it
// writes must be ready without any of them, which holds because it is constant-initialised.
static_assert([] {
  EngineState probe{};
  return probe.lowMemDoNotCare == 0 && probe.engineInstance == 0;
}());

}  // namespace
}  // namespace taktor::engine

// Stores the instance and reads [Debug] LoMemDoNotCare. Returns 1.
extern "C" TAKTOR_API int16_t LIBMAIN(uint16_t instance, uint16_t /*dataSegment*/,
                                      uint16_t /*heapSize*/, const char* /*commandLine*/) {
  using taktor::engine::g_engine;
  try {
    g_engine.engineInstance = instance;
    g_engine.lowMemDoNotCare = 0;
    char text[4];
    if (taktor::engine::ReadEngineSetting("Debug", "LoMemDoNotCare", text)) {
      g_engine.lowMemDoNotCare = taktor::engine::ParseSettingInt(text);
    }
  } catch (...) {
    // The setting only switches a guard off; without it the defaults stand.
  }
  return 1;
}

namespace {
__attribute__((constructor)) void StartEngineLibrary() {
  LIBMAIN(taktor::engine::kEngineInstance, 0, 0, "");
}
}  // namespace
