// Both ports' output rings and staging buffers, owned by the test and installed into g_engine
// for its lifetime (the engine's open does the same with its own allocations).
#pragma once

#include <memory>

#include "engine/engine_state.h"

namespace taktor::test {

class PortBuffers {
 public:
  PortBuffers() {
    for (int port = 0; port < 2; ++port) {
      rings_[port] = std::make_unique<engine::OutputRing>();
      blocks_[port] = std::make_unique<engine::StagingBuffer>();
      engine::g_engine.outputRing[port] = rings_[port].get();
      engine::g_engine.stagingBuffer[port] = blocks_[port].get();
    }
  }
  ~PortBuffers() {
    for (int port = 0; port < 2; ++port) {
      engine::g_engine.outputRing[port] = nullptr;
      engine::g_engine.stagingBuffer[port] = nullptr;
    }
  }
  PortBuffers(const PortBuffers&) = delete;
  PortBuffers& operator=(const PortBuffers&) = delete;

  engine::OutputRing& Ring(int port) { return *rings_[port]; }
  engine::StagingBuffer& Block(int port) { return *blocks_[port]; }

  // Places both indices of a port's ring (as if a consumer had read up to `read`).
  void SetIndices(int port, uint16_t read, uint16_t write) {
    rings_[port]->read.store(read);
    rings_[port]->write.store(write);
  }

 private:
  // Value-initialised: zero-filled like the engine's blocks.
  std::unique_ptr<engine::OutputRing> rings_[2];
  std::unique_ptr<engine::StagingBuffer> blocks_[2];
};

}  // namespace taktor::test
