// What the timer service learns from the blocks it delivers: sounding notes and volumes.
#include "engine/sequencer/block_tracking.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_state.h"

namespace taktor::test {
namespace {

using engine::g_engine;

struct Sounding {
  int ch, key, count;
};

struct TrackingCase {
  const char* name;
  // With 0x90, a run whose first velocity is 0 releases its notes; with 0x80, velocity 0 still
  // strikes. An 8n run releases under either.
  uint8_t noteOffStatus;
  std::vector<std::vector<uint8_t>> blocks;  // delivered in this order on port A
  std::vector<Sounding> sounding;            // every nonzero count afterwards
  // Channel and last value; a channel left out must still hold the 0xFF the test fills in.
  std::vector<std::pair<int, uint8_t>> volumes;
};

class BlockTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetEngineState(); }
  void TearDown() override { engine::ResetEngineState(); }
};

// Each case resets the engine, feeds its blocks to TrackBlock in order, then compares all of port
// A's counts and volumes with tables built from the case, so a stray change on an unlisted key or
// channel fails too. In the first case key 0x3C goes from 1 to 0 while 0x3E stays at 1.
TEST_F(BlockTrackingTest, CountsNotesAndRemembersVolumesInDeliveryOrder) {
  const TrackingCase cases[] = {
      {"two note-ons, then a note-on with velocity 0 ends one",
       0x90,
       {{0x90, 0x3C, 0x40, 0x3E, 0x40}, {0x90, 0x3C, 0x00}},
       {{0, 0x3E, 1}},
       {}},
      {"a run is a note-off run when its first velocity is 0",
       0x90,
       {{0x91, 0x30, 0x50, 0x30, 0x50}, {0x91, 0x30, 0x00, 0x30, 0x40}},
       {},
       {}},
      {"with 8n note-offs a velocity of 0 still strikes",
       0x80,
       {{0x92, 0x40, 0x00}, {0x92, 0x40, 0x10}, {0x82, 0x40, 0x40}},
       {{2, 0x40, 1}},
       {}},
      {"a count never goes below 0", 0x90, {{0x80, 0x3C, 0x40, 0x3C, 0x40}}, {}, {}},
      {"volume pairs among other controllers",
       0x90,
       {{0xB3, 0x0A, 0x40, 0x07, 0x5A, 0x0B, 0x7F}, {0xB5, 0x07, 0x00}},
       {},
       {{3, 0x5A}, {5, 0x00}}},
      {"exclusive data and stray bytes are skipped",
       0x90,
       {{0x45, 0x46, 0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41,
         0xF7, 0x3C, 0x40, 0x93, 0x3C, 0x40, 0xC3, 0x07, 0xE3, 0x00, 0x40}},
       {{3, 0x3C, 1}},
       {}},
      {"a pair cut short by a status byte is dropped",
       0x90,
       {{0x90, 0x3C, 0xB0, 0x07, 0x11}},
       {},
       {{0, 0x11}}},
  };
  for (const TrackingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so without this reset counts would carry over from case
    // to case.
    engine::ResetEngineState();
    g_engine.noteOffStatus = c.noteOffStatus;
    // 0xFF cannot be a MIDI data byte, so it marks a channel that got no volume and stays distinct
    // from a real volume of 0.
    for (auto& ch : g_engine.lastVolume[0]) {
      ch = 0xFF;
    }
    for (const auto& block : c.blocks) {
      engine::TrackBlock(0, block.data(), static_cast<uint16_t>(block.size()));
    }
    std::vector<uint8_t> expected(16 * 128, 0);
    for (const Sounding& s : c.sounding) {
      // The table is flat, 128 keys per channel: channel 2, key 0x40 lands at 2 * 128 + 64 = 320.
      expected[static_cast<size_t>(s.ch) * 128 + static_cast<size_t>(s.key)] =
          static_cast<uint8_t>(s.count);
    }
    // Reads port A's counters as one run in that same channel-by-key order.
    std::vector<uint8_t> actual(&g_engine.noteCount[0][0][0],
                                &g_engine.noteCount[0][0][0] + 16 * 128);
    EXPECT_EQ(actual, expected);
    std::vector<uint8_t> volumes(16, 0xFF);
    for (const auto& [ch, v] : c.volumes) {
      volumes[static_cast<size_t>(ch)] = v;
    }
    EXPECT_EQ(std::vector<uint8_t>(g_engine.lastVolume[0], g_engine.lastVolume[0] + 16), volumes);
    for (int ch = 0; ch < 16; ++ch) {
      for (int key = 0; key < 128; ++key) {
        ASSERT_EQ(g_engine.noteCount[1][ch][key], 0) << "port B untouched";
      }
    }
  }
}

}  // namespace
}  // namespace taktor::test
