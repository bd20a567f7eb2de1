// What the port setup and sequence option dialogs write: reset choices per device, the ports'
// devices with their copies for others, engine defaults only when they changed; and the
// endless-loop limit read back at start-up.
#include "player/core/settings/dialog_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "player/core/player_strings.h"
#include "player/core/settings/player_settings.h"
#include "taktor/taktor_ex.h"
#include "tests/player/config_dir_fixture.h"

namespace taktor::player {
namespace {

class DialogSettingsTest : public testing::ConfigDirTest {
 protected:
  void SetUp() override {
    ConfigDirTest::SetUp();
    midi_.Install();
  }
  void TearDown() override {
    RestorePlayerStrings();
    ConfigDirTest::TearDown();
  }
  platform::testing::ManualTime time_;
  platform::testing::RecordingMidiOut midi_{time_};
};

TEST_F(DialogSettingsTest, ResetChoicesRoundTripThroughMaskTextAndFile) {
  for (int bits = 0; bits < 8; ++bits) {
    const ResetChoice choice{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    SCOPED_TRACE(ResetChoiceText(choice));
    const uint32_t mask = ResetMaskOf(choice);
    EXPECT_EQ((mask & RESET_GS) != 0, choice.gs);
    EXPECT_EQ((mask & RESET_GM) != 0, choice.gm);
    EXPECT_EQ((mask & RESET_ALL_CONTROLLERS) != 0, choice.allControllers);
    EXPECT_EQ(mask & ~(RESET_GS | RESET_GM | RESET_ALL_CONTROLLERS), 0u);
    EXPECT_EQ(ResetChoiceOf(mask), choice);
    WriteDeviceResetChoice("Synth;One", choice);
    uint32_t read = 0xFFFFFFFF;
    ReadPortResetFlags("Synth;One", &read);
    EXPECT_EQ(read, mask);
  }
  EXPECT_EQ(ResetChoiceText({true, false, true}), "1, 0, 1");
  EXPECT_EQ(Ini("OutPort", "Synth_One"), "1, 1, 1") << "the key of a name with a semicolon";
}

TEST_F(DialogSettingsTest, PortChoiceWritesThePortAndItsCopiesForOthers) {
  WritePortChoice(0, "MIDI Recorder", {true, false, false});
  WritePortChoice(1, "Built-in Synth", {false, true, true});
  EXPECT_EQ(Ini("OutPort", "Port A"), "MIDI Recorder");
  EXPECT_EQ(Ini("OutPort", "Port B"), "Built-in Synth");
  EXPECT_EQ(Ini("Taktor", "Out-Port MPU"), "MIDI Recorder");
  EXPECT_EQ(Ini("Taktor", "Send Reset MPU"), "1, 0, 0");
  EXPECT_EQ(Ini("Taktor", "Out-Port RS-MIDI"), "Built-in Synth");
  EXPECT_EQ(Ini("Taktor", "Send Reset RS-MIDI"), "0, 1, 1");
  EXPECT_EQ(Ini("OutPort", "MIDI Recorder"), "<missing>") << "the device's own key is apart";
  WritePortChoice(2, "Nowhere", {});
  EXPECT_EQ(IniText().find("Nowhere"), std::string::npos);
}

TEST_F(DialogSettingsTest, WriteIfChangedWritesOnlyADifferentOrMissingNumber) {
  struct Step {
    const char* before;  // nullptr: the key is missing
    uint16_t value;
    bool written;
  };
  const Step steps[] = {{nullptr, 5, true}, {"5", 5, false}, {"5", 6, true},
                        {"x", 0, false},    {"x", 7, true},  {"40000", 40000, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.before ? s.before : "missing") + " -> " + std::to_string(s.value));
    if (s.before != nullptr) {
      SetIni("TaktorExDefault", "MMEPlayTimePeriod", s.before);
    } else {
      platform::WritePrivateProfileString("TaktorExDefault", "MMEPlayTimePeriod", nullptr,
                                          "Taktor.ini");
    }
    EXPECT_EQ(WriteIfChanged(STR_SECTION_ENGINE_DEFAULT, STR_KEY_MME_PLAY_PERIOD, s.value),
              s.written);
    if (s.written) {
      EXPECT_EQ(Ini("TaktorExDefault", "MMEPlayTimePeriod"), std::to_string(s.value));
    }
  }
  // A key without a name is never written.
  std::vector<PlayerString> strings;
  for (const PlayerString& s : BuiltInPlayerStrings()) {
    if (s.id != STR_KEY_RETRIGGER) {
      strings.push_back(s);
    }
  }
  SetPlayerStrings(strings);
  EXPECT_FALSE(WriteIfChanged(STR_SECTION_ENGINE_DEFAULT, STR_KEY_RETRIGGER, 1));
  EXPECT_EQ(Ini("TaktorExDefault", "RetriggerMode"), "<missing>");
}

TEST_F(DialogSettingsTest, LoopLimitIsReadWithTheWindowsDefaults) {
  struct LoopCase {
    const char* passes;  // nullptr: missing
    const char* fade;
    uint16_t wantPasses, wantFade;
  };
  const LoopCase cases[] = {
      {nullptr, nullptr, kDefaultLoopPasses, kDefaultLoopFadeSeconds},
      {"0", "0", 0, 0},
      {"5", "30", 5, 30},
      {"999", "600", 999, 600},
      {"1000", "601", kDefaultLoopPasses, kDefaultLoopFadeSeconds},
      {"-1", "ten", kDefaultLoopPasses, kDefaultLoopFadeSeconds},
  };
  EXPECT_EQ(kDefaultLoopPasses, 2);
  EXPECT_EQ(kDefaultLoopFadeSeconds, 8);
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(std::string(c.passes ? c.passes : "missing"));
    platform::WritePrivateProfileString("TaktorExDefault", "EndlessLoopPasses", c.passes,
                                        "Taktor.ini");
    platform::WritePrivateProfileString("TaktorExDefault", "LoopFadeSeconds", c.fade, "Taktor.ini");
    PlayerSettings s;
    ReadSettings(s, Rect{0, 0, 800, 600});
    EXPECT_EQ(s.loopPasses, c.wantPasses);
    EXPECT_EQ(s.loopFadeSeconds, c.wantFade);
  }
}

}  // namespace
}  // namespace taktor::player
