// Reading Taktor.ini at start-up and writing back only what changed at exit.
#include "player/core/settings/player_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "player/core/player_strings.h"
#include "player/core/settings/int_lists.h"
#include "tests/player/config_dir_fixture.h"
#include "tests/support/log_capture.h"

namespace taktor::player {
namespace {

using platform::testing::ManualTime;
using platform::testing::RecordingMidiOut;

constexpr Rect kDesktop{0, 0, 1920, 1080};

// Tests put values into Taktor.ini, read them into a PlayerSettings, change some and write them
// back. The settings object carries both the current values and those needed to tell what changed.
class PlayerSettingsTest : public testing::ConfigDirTest {
 protected:
  void SetUp() override {
    ConfigDirTest::SetUp();
    // A port without a saved name takes the mapper's name from the device list, so the recorded
    // outputs must be in place before any Read.
    midi_.Install();
  }
  void TearDown() override {
    // DropStrings changes strings that are shared beyond this fixture, so the built-in ones come
    // back before the next test.
    RestorePlayerStrings();
    ConfigDirTest::TearDown();
  }

  // Starts from a new object each time, so a value seen after Read is either a default or comes
  // from the file.
  PlayerSettings Read(const Rect& desktop = kDesktop) {
    PlayerSettings s;
    ReadSettings(s, desktop);
    return s;
  }

  // The built-in strings without the given numbers.
  void DropStrings(std::initializer_list<uint16_t> ids) {
    strings_.clear();
    for (const PlayerString& s : BuiltInPlayerStrings()) {
      // A number left out of the installed list makes its lookup fail, which is how the tests
      // reach the fallbacks for missing strings.
      if (std::find(ids.begin(), ids.end(), s.id) == ids.end()) {
        strings_.push_back(s);
      }
    }
    SetPlayerStrings(strings_);
  }

  // Must match the written form exactly: four decimal numbers, commas, no blanks.
  static std::string RectText(const Rect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    return text;
  }

  // Must be declared before midi_, which is constructed from it.
  ManualTime time_;
  RecordingMidiOut midi_{time_};
  std::vector<PlayerString> strings_;
};

TEST_F(PlayerSettingsTest, WithoutIniFileDefaultsApplyAndExitWritesTheComparedValues) {
  PlayerSettings s = Read();
  EXPECT_EQ(s.savedWindowRect.left, kRectUnset) << "nothing read: the window gets centred";
  EXPECT_EQ(s.displaySwitches, 0x8007);
  EXPECT_EQ(s.autoPlay, 1);
  EXPECT_EQ(s.autoRepeat, 0);
  EXPECT_EQ(s.exceptionFlag, 1);
  EXPECT_EQ(s.maskIndex, 0);
  EXPECT_EQ(s.mmePlayPeriod, 0);
  EXPECT_EQ(s.engineOptions, 0u);
  EXPECT_EQ(s.lowMemDoNotCare, 0);
  EXPECT_STREQ(s.openDirectory, DefaultOpenDirectory().c_str());
  for (int p = 0; p < 2; ++p) {
    EXPECT_STREQ(s.portName[p], kMapperNameFallback) << "no mapper answers: the classic name";
    EXPECT_EQ(s.portResetFlags[p], 0u);
  }

  // The window position has no usable default, so the test supplies one before writing.
  s.windowRect = Rect{700, 400, 1220, 520};  // as centring leaves it
  WriteSettings(s);
  EXPECT_EQ(Ini("Display", "MainWinPos"), "700,400,1220,520");
  EXPECT_EQ(Ini("Display", "Switches"), "0x8007");
  EXPECT_EQ(Ini("File", "Exception"), "1");
  EXPECT_EQ(Ini("File", "Mask"), "0");
  EXPECT_EQ(Ini("File", "Directory"), DefaultOpenDirectory());
  EXPECT_EQ(Ini("PlayMode", "AutoRepeat"), "0");
  EXPECT_EQ(Ini("PlayMode", "AutoPlay"), "1");
  for (const char* section : {"OutPort", "VersionCheck", "TaktorExDefault", "Taktor", "Debug"}) {
    char keys[64];
    // A null key asks for the names of all keys in the section; a length of 0 means there are
    // none.
    EXPECT_EQ(
        platform::GetPrivateProfileString(section, nullptr, "", keys, sizeof keys, "Taktor.ini"),
        0u)
        << "exit never writes [" << section << "]";
  }
}

TEST_F(PlayerSettingsTest, ASecondRunThatChangesNothingWritesNothing) {
  PlayerSettings first = Read();
  first.windowRect = Rect{10, 20, 530, 140};
  WriteSettings(first);

  // The first run left every compared value in the file, so this run starts with nothing to write.
  PlayerSettings second = Read();
  EXPECT_EQ(second.savedWindowRect, (Rect{10, 20, 530, 140}));
  // Values that WriteSettings would overwrite if it wrote anything.
  const struct {
    const char* section;
    const char* key;
  } compared[] = {{"Display", "MainWinPos"}, {"Display", "Switches"},    {"File", "Exception"},
                  {"File", "Mask"},          {"PlayMode", "AutoRepeat"}, {"PlayMode", "AutoPlay"}};
  for (const auto& k : compared) {
    // Set after the second Read, so the settings object still holds the real values. Any write at
    // exit would replace the sentinel.
    SetIni(k.section, k.key, "sentinel");
  }
  WriteSettings(second);
  for (const auto& k : compared) {
    EXPECT_EQ(Ini(k.section, k.key), "sentinel") << k.key << " was rewritten unchanged";
  }
}

// Reading the settings asks for some twenty keys and writing them compares several: either finds
// and reads Taktor.ini once (and once more after each key it writes).
TEST_F(PlayerSettingsTest, ReadingAndWritingReadTheFileOnce) {
  PlayerSettings s = Read();
  s.windowRect = Rect{10, 20, 530, 140};
  WriteSettings(s);  // a file with every compared value in it
  // The log level is global, so it is saved here and put back at the end of the test.
  const platform::LogLevel level = platform::GetLogLevel();
  platform::SetLogLevel(platform::LogLevel::kDebug);
  // Each reading of the file leaves one "settings file" entry in the debug log, so counting that
  // text counts the readings.
  const auto reads = [](const std::string& log) {
    size_t n = 0;
    for (size_t at = log.find("settings file"); at != std::string::npos;
         at = log.find("settings file", at + 1)) {
      ++n;
    }
    return n;
  };
  {
    // Each step has a capture in a block of its own, so its count does not include the steps
    // before it.
    const test::LogCapture log(platform::LogLevel::kDebug);
    s = Read();
    EXPECT_EQ(reads(log.Text()), 1u) << log.Text();
  }
  {
    const test::LogCapture log(platform::LogLevel::kDebug);
    WriteSettings(s);  // nothing changed: nothing written
    EXPECT_EQ(reads(log.Text()), 1u) << log.Text();
  }
  {
    const test::LogCapture log(platform::LogLevel::kDebug);
    // The sum is an int and has to be narrowed back. Any value other than the one in the file will
    // do, since exactly one key must be written.
    s.maskIndex = static_cast<int16_t>(s.maskIndex + 1);
    WriteSettings(s);
    EXPECT_EQ(reads(log.Text()), 2u) << "read, and read again after the one write:\n" << log.Text();
  }
  platform::SetLogLevel(level);
}

TEST_F(PlayerSettingsTest, OnlyValuesThatChangedDuringTheRunAreRewritten) {
  // 5 is neither 0 nor 1, so a rewrite in normal form would be seen.
  SetIni("PlayMode", "AutoPlay", "5");
  SetIni("PlayMode", "AutoRepeat", "1");
  SetIni("File", "Mask", "2");
  PlayerSettings s = Read();
  EXPECT_EQ(s.autoPlay, 5) << "any nonzero value means on";
  EXPECT_EQ(s.autoRepeat, 1);
  EXPECT_EQ(s.maskIndex, 2);

  WriteSettings(s);
  EXPECT_EQ(Ini("PlayMode", "AutoPlay"), "5") << "unchanged, so not rewritten as 1";

  // Two of the three values change; AutoRepeat stays as the control.
  s.autoPlay = 0;
  s.maskIndex = 3;
  WriteSettings(s);
  EXPECT_EQ(Ini("PlayMode", "AutoPlay"), "0");
  EXPECT_EQ(Ini("PlayMode", "AutoRepeat"), "1");
  EXPECT_EQ(Ini("File", "Mask"), "3");
}

TEST_F(PlayerSettingsTest, SavedWindowPositionIsMovedBackOntoTheDesktop) {
  struct Case {
    const char* text;
    Rect desktop;
    Rect expected;
  };
  // The window is moved without changing its size until 16 pixels show at the left, right or
  // bottom, and its top is no higher than -4. On a desktop 640 wide, left 5000 becomes 640 - 16 =
  // 624, and right becomes 624 + 300 = 924. In the second case right -500 must become 16, a shift
  // of 516, so left -900 becomes -384.
  const Case cases[] = {
      {"5000,100,5300,160", {0, 0, 640, 480}, {624, 100, 924, 160}},  // past the right edge
      {"-900,10,-500,50", kDesktop, {-384, 10, 16, 50}},              // past the left edge
      {"100,2000,400,2100", kDesktop, {100, 1064, 400, 1164}},        // below the bottom
      {"100,-50,400,50", kDesktop, {100, -4, 400, 96}},               // title bar above the top
      {"100,-4,400,96", kDesktop, {100, -4, 400, 96}},                // just reachable
      {"1904,0,2000,100", kDesktop, {1904, 0, 2000, 100}},            // 16 pixels still show
      {" 10, 20 ,\t30,40  ", kDesktop, {10, 20, 30, 40}},             // blanks are allowed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetIni("Display", "MainWinPos", c.text);
    // Taken back from the file rather than from the table, so that both sides of the later
    // comparison have been read the same way.
    const std::string stored = Ini("Display", "MainWinPos");
    PlayerSettings s = Read(c.desktop);
    EXPECT_EQ(s.windowRect, c.expected);
    WriteSettings(s);
    // savedWindowRect holds the position as the file gave it, windowRect the one after moving.
    // Only a difference between the two causes a write.
    const bool moved = !(s.savedWindowRect == c.expected);
    if (moved) {
      EXPECT_EQ(Ini("Display", "MainWinPos"), RectText(c.expected)) << "a moved window is saved";
    } else {
      // In the case with blanks a rewrite would give "10,20,30,40", so the stored text also shows
      // that nothing was written.
      EXPECT_EQ(Ini("Display", "MainWinPos"), stored) << "an unmoved window is not rewritten";
    }
  }
}

TEST_F(PlayerSettingsTest, MalformedWindowPositionIsIgnoredAsAWhole) {
  // Covers text after the last number, too few and too many numbers, a wrong separator, an empty
  // place and a number beyond 16 bits.
  for (const char* text : {"10,20,30,40x", "10,20,30", "10,20,30,40,50", "10;20;30;40", "10,20,,40",
                           "0x10000,0,1,1"}) {
    SCOPED_TRACE(text);
    SetIni("Display", "MainWinPos", text);
    PlayerSettings s = Read();
    EXPECT_EQ(s.savedWindowRect.left, kRectUnset);
    // The first numbers of most of these texts are valid, so checking the last field as well as
    // the first shows that no part of them was taken over.
    EXPECT_EQ(s.savedWindowRect.bottom, 32767);
  }
}

TEST_F(PlayerSettingsTest, SwitchesAreReadInHexOrDecimal) {
  struct Case {
    const char* text;
    uint16_t expected;
    bool read;  // false: default kept and rewritten at exit
  };
  // Hexadecimal is taken as a 16-bit pattern, so 0x8003 is accepted, while decimal has to fit a
  // signed 16-bit value: 32768 is refused, and -1 gives 0xFFFF.
  const Case cases[] = {
      {"0x8003", 0x8003, true},  {"0X8007", 0x8007, true}, {"3", 3, true},
      {"32767", 32767, true},    {"32768", 0x8007, false}, {"-1", 0xFFFF, true},
      {"status", 0x8007, false}, {"", 0x8007, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetIni("Display", "Switches", c.text);
    const std::string stored = Ini("Display", "Switches");
    PlayerSettings s = Read();
    EXPECT_EQ(s.displaySwitches, c.expected);
    WriteSettings(s);
    char expectedText[16];
    std::snprintf(expectedText, sizeof expectedText, "0x%04X", c.expected);
    // Text that could not be read is replaced by the default, 0x8007, although the value did not
    // change during the run. Readable text keeps its spelling, so "3" does not become "0x0003".
    EXPECT_EQ(Ini("Display", "Switches"), c.read ? stored : std::string(expectedText));
  }
}

TEST_F(PlayerSettingsTest, DeviceKeysReplaceSemicolonsAndKeepDoubleByteCharactersWhole) {
  // Longer than the 30 bytes a key may take from single-byte characters.
  const std::string thirtyNine(39, 'n');
  // 29 single bytes, then a double-byte character that starts with one byte of budget left.
  const std::string lateKanji = std::string(29, 'k') + "\x83}" + "zz";
  struct Case {
    std::string name;
    std::string key;
  };
  const Case cases[] = {
      {"Synth;Port 1", "Synth_Port 1"},           {";;", "__"},
      {thirtyNine, std::string(30, 'n')},         {lateKanji, std::string(29, 'k') + "\x83}"},
      {kMapperNameFallback, kMapperNameFallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceKey(c.name.c_str()), c.key);
  }
}

TEST_F(PlayerSettingsTest, PortNamesAndTheirResetChoicesAreRead) {
  // The port name keeps its semicolon, but the reset choices are stored under the device key,
  // where it is an underscore.
  SetIni("OutPort", "Port A", "Synth;1");
  SetIni("OutPort", "Synth_1", "1, 0, 1");
  SetIni("OutPort", "Port B", "Other");
  SetIni("OutPort", "Other", "0,1");
  PlayerSettings s = Read();
  EXPECT_STREQ(s.portName[0], "Synth;1");
  // The three numbers stand for GS, GM and all controllers in that order, so "1, 0, 1" sets the
  // first and third flags.
  EXPECT_EQ(s.portResetFlags[0], uint32_t{RESET_GS | RESET_ALL_CONTROLLERS});
  EXPECT_STREQ(s.portName[1], "Other");
  EXPECT_EQ(s.portResetFlags[1], uint32_t{RESET_GM}) << "a missing third value counts as 0";

  // Starts from a nonzero value, so the 0 below must have been written for a device without an
  // entry.
  uint32_t mask = 99;
  ReadPortResetFlags("Never Chosen", &mask);
  EXPECT_EQ(mask, 0u);
}

TEST_F(PlayerSettingsTest, UnsetPortsNameTheMapperAsTheDeviceListReportsIt) {
  // Has to come before Read, which asks the device list for the mapper's name.
  midi_.SetMapper("Soft Mapper");
  PlayerSettings s = Read();
  EXPECT_STREQ(s.portName[0], "Soft Mapper");
  EXPECT_STREQ(s.portName[1], "Soft Mapper");
}

TEST_F(PlayerSettingsTest, EngineDefaultsAndDebugSwitchAreRead) {
  SetIni("TaktorExDefault", "MMEPlayTimePeriod", "5");
  SetIni("TaktorExDefault", "SMPUParseTimePeriod", "0x20");
  SetIni("TaktorExDefault", "SendActiveSensing", "1");
  SetIni("TaktorExDefault", "RetriggerMode", "2");
  SetIni("TaktorExDefault", "SendAllNoteOff", "0");
  SetIni("Debug", "LoMemDoNotCare", "1");
  PlayerSettings s = Read();
  EXPECT_EQ(s.mmePlayPeriod, 5);
  EXPECT_EQ(s.smpuParsePeriod, 0x20);
  // A nonzero number switches an option on, so 1 and 2 each set just their own flag, and
  // SendAllNoteOff at 0 adds none.
  EXPECT_EQ(s.engineOptions, uint32_t{OPT_ACTIVE_SENSING | OPT_RETRIGGER});
  EXPECT_EQ(s.lowMemDoNotCare, 1);
}

TEST_F(PlayerSettingsTest, SavedDirectoryIsKeptWithItsCase) {
  SetIni("File", "Directory", "/Music/Songs");
  PlayerSettings s = Read();
  EXPECT_STREQ(s.openDirectory, "/Music/Songs");
  // Differs from the saved folder in case alone, so a comparison that ignores case would skip the
  // write.
  std::snprintf(s.openDirectory, sizeof s.openDirectory, "/music/songs");
  WriteSettings(s);
  EXPECT_EQ(Ini("File", "Directory"), "/music/songs") << "another spelling is another folder";
}

// A folder whose name holds a line end is not written: written as it stands it would become
// lines of their own and plant settings ("x LF [OutPort] LF Port A=..."). The file keeps the
// folder it had, and the other values are still written.
TEST_F(PlayerSettingsTest, AFolderHoldingALineEndPlantsNoSettings) {
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    // Each pass starts without a file; otherwise the AutoRepeat value written by the previous pass
    // would already be there.
    std::remove(PathOf("Taktor.ini").c_str());
    SetIni("File", "Directory", "/songs");
    PlayerSettings s = Read();
    // Written unchecked, this text would become a section and a key on separate lines, and the
    // next start would read the port name from it.
    const std::string folder = std::string("/x") + end + "[OutPort]" + end + "Port A=Planted";
    std::snprintf(s.openDirectory, sizeof s.openDirectory, "%s", folder.c_str());
    // A second changed value shows that refusing the folder does not stop the rest of the writing.
    s.autoRepeat = 1;
    WriteSettings(s);
    EXPECT_EQ(IniText().find("Planted"), std::string::npos) << IniText();
    EXPECT_EQ(Ini("File", "Directory"), "/songs");
    EXPECT_EQ(Ini("PlayMode", "AutoRepeat"), "1");
    // Reads the file as the next start would, which tests the outcome and not just the text.
    const PlayerSettings again = Read();
    EXPECT_STRNE(again.portName[0], "Planted");
  }
}

TEST_F(PlayerSettingsTest, AMissingSectionNameFallsBackToTaktorAndAMissingKeyNameSkips) {
  // The two sections hold different values, so the result tells which one was read.
  SetIni("Taktor", "AutoPlay", "0");
  SetIni("PlayMode", "AutoPlay", "1");
  SetIni("File", "Exception", "0");
  // One string names a section and the other a key, because losing them has different results.
  DropStrings({STR_SECTION_PLAY_MODE, STR_KEY_EXCEPTION});
  PlayerSettings s = Read();
  EXPECT_EQ(s.autoPlay, 0) << "read from [Taktor]";
  // The file says 0, so the default of 1 shows that the entry was not used.
  EXPECT_EQ(s.exceptionFlag, 1) << "the key cannot be named: not read";

  s.autoRepeat = 1;
  WriteSettings(s);
  // Writing falls back to the same section as reading, so the value is found again at the next
  // start.
  EXPECT_EQ(Ini("Taktor", "AutoRepeat"), "1");
  EXPECT_EQ(Ini("PlayMode", "AutoRepeat"), "<missing>");
  EXPECT_EQ(Ini("File", "Exception"), "0") << "the key cannot be named: not written";
}

TEST_F(PlayerSettingsTest, SettingsFileNameFallsBackWhenItsStringIsMissing) {
  // Only the string with the file's name is gone; section and key names still resolve, so the
  // value can be reached only if the file itself is found.
  DropStrings({STR_SETTINGS_FILE});
  SetIni("PlayMode", "AutoRepeat", "1");
  EXPECT_EQ(Read().autoRepeat, 1);
}

TEST(IntListTest, ReadsUpToTheFirstValueThatDoesNotParse) {
  struct Case {
    const char* text;
    int expectedCount;
    int16_t first;
  };
  // The count is the number of values stored, at most the three there is room for, so the 4 is
  // left unread. In "7,,3" the second place holds no number, so reading stops after 7 and the 3 is
  // not reached.
  const Case cases[] = {
      {"0, 0, 0", 3, 0}, {"1,2,3,4", 3, 1}, {"1 2 3", 3, 1},  // the comma is optional
      {"7,,3", 1, 7},    {"", 0, 0},        {"x,1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Zeroed for each case, so a first value of 0 with a count of 0 means that nothing was stored.
    int16_t values[3] = {0, 0, 0};
    EXPECT_EQ(ParseIntList(values, 3, c.text), c.expectedCount);
    EXPECT_EQ(values[0], c.first);
  }
}

}  // namespace
}  // namespace taktor::player
