/*
 * Defines the one engine record and rebuilds it in place, since its atomic members rule out
 * assignment.
 */
#include "engine/engine_state.h"

#include <new>

namespace taktor::engine {

EngineState g_engine;

void ResetEngineState() {
  g_engine.~EngineState();
  new (&g_engine) EngineState();
}

}  // namespace taktor::engine
