// Test fixture for the song tests: a fresh engine state per test, the loaded song released
// afterwards, and loading of songs composed with the song builder.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "engine/engine_state.h"
#include "engine/song/song_loader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {

class SongTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetEngineState(); }
  void TearDown() override {
    engine::ReleaseSong();
    engine::ResetEngineState();
  }

  // A file name of its own for every test, so that tests never share fixture files.
  static std::string FixtureName(const std::string& suffix = "") {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    return name;
  }

  static int16_t Load(const SongBuilder& song, const std::string& suffix = "") {
    return engine::LoadSong(song.WriteTemp(FixtureName(suffix)).c_str());
  }
  static int16_t LoadBytes(const std::vector<uint8_t>& bytes, const std::string& suffix = "") {
    return engine::LoadSong(WriteTempFile(FixtureName(suffix) + ".rcp", bytes).c_str());
  }

  static engine::TrackState& Track(int t) { return engine::g_engine.tracks[t]; }
  // The slots of the loaded song's tracks.
  static std::span<engine::TrackSlot> SongSlots() {
    engine::SongBlock* song = engine::g_engine.songBlock;
    return {song->trackSlots, song->trackCount};
  }
};

}  // namespace taktor::test
