/*
 * Plays a song through the interpreter and collects what it writes. A song must be loaded first,
 * which releases the previous one and prepares the new one; running it then alternates FillStep
 * with draining the rings. The drain keeps its entries from run to run unless a test replaces it.
 */
#include "tests/sequencer/interpreter_fixture.h"

#include "engine/sequencer/interpreter.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"

namespace taktor::test {

using engine::g_engine;

void InterpreterTest::SetUp() {
  g_engine.noteOffStatus = 0x90;
  g_engine.noteOffVelocity = 0;
}

void InterpreterTest::TearDown() {
  engine::ReleaseSong();
  engine::ResetEngineState();
}

void InterpreterTest::Load(const SongBuilder& song, const std::string& name) {
  LoadFile(song.WriteTemp(name));
}

void InterpreterTest::LoadFile(const std::string& path) {
  engine::ReleaseSong();  // a test may load a second song
  ASSERT_EQ(engine::LoadSong(path.c_str()), 0) << path;
  // Play start prepares the song afresh after the scan.
  engine::PrepareSong();
}

RunResult InterpreterTest::Run(int maxCalls, DrainSchedule schedule) {
  RunResult result;
  while (result.calls < maxCalls) {
    const int16_t wrote = engine::FillStep();
    ++result.calls;
    if (wrote == 1) {
      ++result.instants;
    }
    // The mask decides, not the return value, because FillStep also returns 0 when a ring has no
    // room and must be called again.
    if (g_engine.workTrackMask.load() == 0) {
      result.finished = true;
      break;
    }
    if (result.calls % schedule.everyCalls == 0) {
      drain_.Drain(schedule.recordsPerDrain);
    }
  }
  drain_.Drain();
  EXPECT_EQ(drain_.unknownRecords(), 0) << "records of unknown type in a ring";
  result.entries = drain_.Entries();
  return result;
}

}  // namespace taktor::test
