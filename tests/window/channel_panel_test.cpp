// The channel panel with the real engine on a manual clock: its meters follow the notes a song
// sends, its names the programs and drum parts, and clicks on its boxes set mute and solo in the
// engine, which silences the channel at once.
#include "player/window/panels/channel_panel.h"

#include <gtest/gtest.h>

#include <QTest>
#include <fstream>

#include "player/core/binding/engine_api.h"
#include "player/core/channels/channel_meters.h"
#include "player/core/player_state.h"
#include "player/window/panels/panels.h"
#include "player/window/shell/main_menu.h"
#include "tests/window/engine_window_fixture.h"

namespace taktor::window::testing {
namespace {

class ChannelPanelTest : public EngineWindowTest {
 protected:
  // One tick is one millisecond (timebase 240, tempo 250). A1: a note of velocity 100 every
  // 250 ms (200 ms long). A2: a violin (program 41) note of velocity 60 at 1000 ms. A10: a drum
  // note at 0 ms.
  std::string ChannelSong() {
    test::SongBuilder song;
    song.Title("channels").Timebase(240).Tempo(250);
    std::vector<test::Event> notes;
    for (int i = 0; i < 12; ++i) {
      notes.push_back(test::Note(60, 250, 200, 100));
    }
    song.Track(0).Channel(0).Events(notes);
    song.Track(1).Channel(1).Events({test::Cmd(0xEC, 0, 40, 0), test::Note(0, 250, 0, 0),
                                     test::Note(0, 250, 0, 0), test::Note(0, 250, 0, 0),
                                     test::Note(0, 250, 0, 0), test::Note(67, 250, 200, 60)});
    song.Track(2).Channel(9).Events({test::Note(36, 250, 100, 127)});
    std::string path = PathOf("channels.rcp");
    const std::vector<uint8_t> bytes = song.Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void StartWithPanel() {
    Settings(/*autoPlay=*/false, /*autoRepeat=*/false);
    std::ofstream(PathOf("Taktor.ini"), std::ios::app) << "[Display]\nSwitches=0x800F\n";
    Start({ChannelSong()});
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(shell_->Window()->PanelShown(kChannelPanel));
  }
  // Moves the clock on and refreshes the panel as the window's timer does, every 5 ms.
  void Play(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += kStepMs) {
      Run(kStepMs);
      shell_->Window()->RefreshChannelPanel(kStepMs);
    }
  }
  ChannelBar* Panel() const { return ChannelPanel(State().panels); }
  uint32_t Long(uint16_t id) const {
    uint32_t value = 0;
    EXPECT_EQ(State().engine.TaktorGetLong(State().player.instance, id, &value), 0);
    return value;
  }
  void Click(int channel, bool solo) {
    const QRect box = Panel()->BoxRect(channel, solo);
    QTest::mouseClick(Panel(), Qt::LeftButton, {}, box.center());
  }
};

TEST_F(ChannelPanelTest, MetersAndNamesFollowThePlayedSong) {
  StartWithPanel();
  ASSERT_EQ(PlayState(), PLAY_RUNNING);
  Play(100);
  ChannelBar* panel = Panel();
  EXPECT_EQ(panel->Name(0), "Acoustic Grand Piano");
  EXPECT_EQ(panel->Name(9), "Drums");
  EXPECT_EQ(panel->Name(1), "Violin") << "its program went out with the first notes";
  EXPECT_EQ(panel->Name(2), "") << "nothing went out on A3";
  const uint8_t piano = panel->Level(0);
  EXPECT_GT(piano, 0);
  EXPECT_LT(piano, player::NoteLevel(100, 0xFF, 0xFF)) << "it decays";
  EXPECT_EQ(panel->Level(1), 0);
  // The meter falls to nothing in the decay when no note comes: the piano's next is at 250 ms.
  // A2's note at 1000 ms lifts its meter to its velocity's level.
  Play(1000 - ElapsedMs() + 10);
  EXPECT_GT(panel->Level(1), player::NoteLevel(60, 0xFF, 0xFF) - 10);
  EXPECT_LE(panel->Level(1), player::NoteLevel(60, 0xFF, 0xFF));
  EXPECT_EQ(panel->Level(9), 0) << "the drum note at 0 ms has decayed";
  Play(player::kMeterDecayMs + 20);
  EXPECT_EQ(panel->Level(1), 0);
  EXPECT_EQ(panel->Level(16), 0) << "port B sent nothing";
}

TEST_F(ChannelPanelTest, ClicksSetMuteAndSoloInTheEngine) {
  StartWithPanel();
  Play(50);
  Click(0, false);
  EXPECT_EQ(Long(PROP_MUTE_A), 0x0001u);
  Play(20);
  EXPECT_NE(Panel()->Flags(0) & TAKTOR_CHANNEL_SILENT, 0) << "delivery took it";
  Play(600);
  EXPECT_EQ(Panel()->Level(0), 0) << "A1 strikes nothing while muted";
  Click(0, false);
  EXPECT_EQ(Long(PROP_MUTE_A), 0u);
  Click(18, true);
  EXPECT_EQ(Long(PROP_SOLO_B), 0x0004u) << "B3";
  Play(20);
  EXPECT_NE(Panel()->Flags(0) & TAKTOR_CHANNEL_SILENT, 0) << "a solo elsewhere";
  EXPECT_NE(Panel()->Flags(18) & TAKTOR_CHANNEL_SOLO, 0);
  Click(18, true);
  EXPECT_EQ(Long(PROP_SOLO_B), 0u);
  // A1's next note is due at 750 ms; the meter still shows it 40 ms later.
  Play(100);
  EXPECT_GT(Panel()->Level(0), 0) << "A1 sounds again";
}

TEST_F(ChannelPanelTest, DisplaySwitchShowsAndHidesThePanelOffByDefault) {
  Settings(/*autoPlay=*/false, /*autoRepeat=*/false);
  Start({ChannelSong()});
  MainWindow* window = shell_->Window();
  EXPECT_FALSE(window->PanelShown(kChannelPanel));
  EXPECT_FALSE(window->Menu().Item(IDM_SWITCH_CHANNELS)->isChecked());
  const int height = window->height();
  Command(IDM_SWITCH_CHANNELS);
  ASSERT_TRUE(window->PanelShown(kChannelPanel));
  EXPECT_TRUE(window->Menu().Item(IDM_SWITCH_CHANNELS)->isChecked());
  EXPECT_EQ(window->height(), height + Panel()->height());
  EXPECT_GE(window->width(), Panel()->PanelWidth());
  EXPECT_TRUE(window->RefreshTimerActive());
  Command(IDM_SWITCH_CHANNELS);
  EXPECT_FALSE(window->PanelShown(kChannelPanel));
  EXPECT_EQ(window->height(), height);
}

}  // namespace
}  // namespace taktor::window::testing
