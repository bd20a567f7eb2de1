/*
 * Holds the port rings, staging buffers and message header through owning pointers in g_engine,
 * null meaning not allocated: nothrow allocation turns failure into a result code, and release
 * nulls what it deletes, so it may run after a partial allocation or twice.
 */
#include "engine/api/output_buffers.h"

#include <new>

#include "engine/engine_state.h"

namespace taktor::engine {

static_assert(sizeof(OutputRing) == kRingBlockSize, "the ring is one fixed block");
static_assert(sizeof(StagingBuffer) >= kStagingBlockSize, "the staging buffer holds one block");

// The four pointers must be null on entry: an old block would be overwritten unfreed, and the
// rollback also deletes entries the loop has not reached.
int16_t AllocateOutputBuffers() {
  EngineState& e = g_engine;
  for (int port = 0; port < 2; ++port) {
    // Value-initialised: every byte of the data starts at zero.
    e.outputRing[port] = new (std::nothrow) OutputRing();
    if (e.outputRing[port] == nullptr) {
      ReleaseOutputBuffers();
      return ERR_NO_MEMORY;
    }
    e.stagingBuffer[port] = new (std::nothrow) StagingBuffer();
    if (e.stagingBuffer[port] == nullptr) {
      ReleaseOutputBuffers();
      return ERR_NO_MEMORY;
    }
  }
  return 0;
}

void ReleaseOutputBuffers() {
  EngineState& e = g_engine;
  for (int port = 0; port < 2; ++port) {
    delete e.outputRing[port];
    e.outputRing[port] = nullptr;
    delete e.stagingBuffer[port];
    e.stagingBuffer[port] = nullptr;
  }
}

int16_t AllocateMidiHeader() {
  g_engine.midiHeaderBlock = new (std::nothrow) platform::MidiHeader();
  return g_engine.midiHeaderBlock != nullptr ? 0 : ERR_LOCK_FAILED;
}

void ReleaseMidiHeader() {
  delete g_engine.midiHeaderBlock;
  g_engine.midiHeaderBlock = nullptr;
}

}  // namespace taktor::engine
