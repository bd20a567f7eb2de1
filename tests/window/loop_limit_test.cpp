// The endless-loop limit of the player's settings reaches the engine at every play start: an
// endless song ends after its passes and fade (the window's default: two passes), and 0 passes
// keeps it looping for ever.
#include <gtest/gtest.h>

#include <fstream>

#include "player/core/player_state.h"
#include "tests/window/engine_window_fixture.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window::testing {
namespace {

class LoopLimitTest : public EngineWindowTest {
 protected:
  // One second of notes in a loop without end (tempo 250 and timebase 240: a tick a ms).
  std::string EndlessSong() {
    test::SongBuilder song;
    song.Title("endless").Timebase(240).Tempo(250);
    song.Track(0).Events({test::LoopStart(), test::Note(60, 250, 200, 100),
                          test::Note(62, 250, 200, 100), test::Note(64, 250, 200, 100),
                          test::Note(65, 250, 200, 100), test::LoopEnd(0)});
    const std::string path = PathOf("endless.rcp");
    const std::vector<uint8_t> bytes = song.Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void Settings(const std::string& loopKeys) {
    WriteFile("Taktor.ini",
              "[OutPort]\nPort A=MIDI Recorder\nPort B=MIDI Recorder\n[PlayMode]\nAutoPlay=0\n"
              "AutoRepeat=0\n[TaktorExDefault]\nMMEPlayTimePeriod=1\n" +
                  loopKeys);
  }
};

TEST_F(LoopLimitTest, AnEndlessSongEndsAfterTheWindowsTwoPasses) {
  Settings("");  // nothing saved: the engine alone would loop for ever
  Start({EndlessSong()});
  ASSERT_EQ(PlayState(), PLAY_RUNNING);
  EXPECT_EQ(State().settings.loopPasses, 2);
  // Two passes of a second; the fade ends with the last pass.
  EXPECT_TRUE(RunUntil([&] { return PlayState() == PLAY_STOPPED; }, 4000));
  shell_->Shutdown();
  EXPECT_EQ(RecordedKeys().size(), 8u) << "two passes of four notes";
}

TEST_F(LoopLimitTest, SavedPassesAreTakenAndZeroLoopsForEver) {
  Settings("EndlessLoopPasses=3\nLoopFadeSeconds=0\n");
  Start({EndlessSong()});
  EXPECT_TRUE(RunUntil([&] { return PlayState() == PLAY_STOPPED; }, 5000));
  shell_->Shutdown();
  EXPECT_EQ(RecordedKeys().size(), 12u);

  // The player's value wins over the engine's own reading of the file at open.
  Settings("EndlessLoopPasses=2\n");
  Start({EndlessSong()});
  State().settings.loopPasses = 0;
  Command(2001);  // Stop, then Play from the start with the new value
  Command(2002);
  EXPECT_FALSE(RunUntil([&] { return PlayState() == PLAY_STOPPED; }, 20000));
}

}  // namespace
}  // namespace taktor::window::testing
