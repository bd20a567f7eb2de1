// The low memory guard. On the old platform it filled conventional memory while the engine
// allocated its buffers, read a song or loaded the driver, so that those landed above the first
// megabyte. This platform has no conventional memory to keep free, so both calls do nothing;
// their call points and the [Debug] LoMemDoNotCare setting (g_engine.lowMemDoNotCare) remain
// so that the calling sequence stays the same everywhere.
#include "engine/low_memory_guard.h"

namespace taktor::engine {

void BeginLowMemoryGuard() {}

void EndLowMemoryGuard() {}

}  // namespace taktor::engine
