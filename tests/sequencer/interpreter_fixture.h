// Loads a song built by code into the engine (rings and staging buffers installed), prepares
// it for playback and runs FillStep with a draining consumer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "tests/sequencer/port_buffers.h"
#include "tests/sequencer/ring_drain.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {

// How the test consumer keeps up with the interpreter.
struct DrainSchedule {
  int everyCalls = 1;  // drain after every n-th FillStep call
  size_t recordsPerDrain = std::numeric_limits<size_t>::max();
};

struct RunResult {
  std::vector<OutputEntry> entries;
  int calls = 0;
  int instants = 0;       // calls that returned 1
  bool finished = false;  // workTrackMask reached 0
};

class InterpreterTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads and prepares the song; fails the test when it does not load.
  void Load(const SongBuilder& song, const std::string& name = "song");
  // The same for a song file written already (in any stored form).
  void LoadFile(const std::string& path);
  // Calls FillStep until the song is written out or `maxCalls` calls were made, draining both
  // rings as the schedule says (and always once more at the end).
  RunResult Run(int maxCalls = 100000, DrainSchedule schedule = {});

  PortBuffers buffers_;
  RingDrain drain_;
};

}  // namespace taktor::test
