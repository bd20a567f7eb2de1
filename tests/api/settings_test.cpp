// The engine's INI keys: parsing, the fallback from "TaktorEx.ini" to "Taktor.ini", clamping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/api/engine_settings.h"
#include "engine_test_env.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using engine::ParseSettingInt;

// Each text goes straight to the parser with no INI file in between, so the three-character limit
// of the tests below does not apply here. Text without a usable digit gives 0, which a caller
// cannot tell from a real zero.
TEST(ParseSettingIntTest, ClampsInsteadOfFailing) {
  struct Case {
    const char* text;
    int16_t expected;
  };
  // The rows pair the neighbours of each limit. Below zero the result is not monotone: -32768 fits
  // and comes back unchanged, but -32769 gives -32767, which is one higher.
  const Case cases[] = {
      {"0", 0},
      {"15", 15},
      {"  \t42", 42},
      {"12abc", 12},  // trailing text ignored
      {" + 12", 12},  // blanks after the sign
      {"-\t7", -7},
      {"32767", 32767},
      {"32768", 32767},  // positive values stop at 32767
      {"99999999999", 32767},
      {"-32768", -32768},
      {"-32769", -32767},  // beyond the 16-bit range below zero
      {"-40000", -32767},
      {"0x1", 1},
      {"0XfF", 255},
      {"0x8000", -32768},  // a hexadecimal value is a 16-bit pattern
      {"0xFFFF", -1},
      {"0xFFFFF", -1},  // above 0xFFFF gives 0xFFFF
      {"0x", 0},
      {"0xg1", 0},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+x", 0},
  };
  for (const Case& c : cases) {
    // The quotes make leading blanks and the empty text visible in a failure message.
    EXPECT_EQ(ParseSettingInt(c.text), c.expected) << '"' << c.text << '"';
  }
}

using EngineKeysTest = EngineTest;

// The rows fill this struct by position, so a field added or moved here shifts the meaning of
// every row.
struct KeyCase {
  const char* name;
  std::string engineIni;  // contents of TaktorEx.ini ("" = no file)
  std::string playerIni;  // contents of Taktor.ini
  uint16_t minPeriod;     // the timer's answer
  // Expected after the open. An interval is half its period, rounded down, but not below the timer
  // minimum: period 15 with minimum 4 gives 7, while period 5 with minimum 4 gives 4, not 2.
  uint16_t mmePeriod, mmeInterval, smpuPeriod, smpuInterval;
  uint32_t optionMask;
};

TEST_F(EngineKeysTest, OpenReadsTheSixKeysWithFallbackAndClamping) {
  const std::string s = "[TaktorExDefault]\n";
  // Cutting to three characters comes before parsing and clamping: "1000" becomes "100" and then
  // the maximum 15, while "0012" becomes "001" and so period 1. The parse period has its own
  // range, 5 to 20. For a flag, 2, -1 and 9 count as set just like 1.
  const KeyCase cases[] = {
      {"no files", "", "", 1, 5, 2, 15, 7, 0},
      {"timer gives no minimum", "", "", 0, 5, 2, 15, 7, 0},
      {"slow timer lifts the default intervals", "", "", 4, 5, 4, 15, 7, 0},
      {"period 0 becomes 1", s + "MMEPlayTimePeriod=0\n", "", 1, 1, 1, 15, 7, 0},
      {"period 0 becomes the timer minimum", s + "MMEPlayTimePeriod=0\n", "", 2, 2, 2, 15, 7, 0},
      {"1000 is seen as 100", s + "MMEPlayTimePeriod=1000\n", "", 1, 15, 7, 15, 7, 0},
      {"negative period is the maximum", s + "MMEPlayTimePeriod=-1\n", "", 1, 15, 7, 15, 7, 0},
      {"parse period 3 becomes 5", s + "SMPUParseTimePeriod=3\n", "", 1, 5, 2, 5, 2, 0},
      {"negative parse period", s + "SMPUParseTimePeriod=-1\n", "", 1, 5, 2, 20, 10, 0},
      {"parse period below the timer", s + "SMPUParseTimePeriod=6\n", "", 8, 5, 8, 8, 8, 0},
      {"hexadecimal flag", s + "UseNoteOffMsg8nxx40=0x1\n", "", 1, 5, 2, 15, 7, OPT_NOTE_OFF_8N},
      {"all flags",
       s + "UseNoteOffMsg8nxx40=1\nSendAllNoteOff=2\nSendActiveSensing=-1\nRetriggerMode=9\n", "",
       1, 5, 2, 15, 7, 0xF},
      {"only three characters are seen", s + "RetriggerMode=0001\nMMEPlayTimePeriod=0012\n", "", 1,
       1, 1, 15, 7, 0},
      {"missing keys come from Taktor.ini", s + "MMEPlayTimePeriod=8\n",
       s + "MMEPlayTimePeriod=3\nSendAllNoteOff=1\nSMPUParseTimePeriod=10\n", 1, 8, 4, 10, 5,
       OPT_ALL_NOTES_OFF},
      {"empty key falls back", s + "SendActiveSensing=\nMMEPlayTimePeriod=\n",
       s + "SendActiveSensing=1\nMMEPlayTimePeriod=12\n", 1, 12, 6, 15, 7, OPT_ACTIVE_SENSING},
      {"zero in TaktorEx.ini wins over Taktor.ini", s + "RetriggerMode=0\n",
       s + "RetriggerMode=1\n", 1, 5, 2, 15, 7, 0},
      {"other sections are not read", "[Other]\nMMEPlayTimePeriod=9\n", "", 1, 5, 2, 15, 7, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go first, because one left by the previous row would supply keys through the
    // fallback.
    std::filesystem::remove(configDir_ + "/TaktorEx.ini");
    std::filesystem::remove(configDir_ + "/Taktor.ini");
    if (!c.engineIni.empty()) {
      WriteIni("TaktorEx.ini", c.engineIni);
    }
    if (!c.playerIni.empty()) {
      WriteIni("Taktor.ini", c.playerIni);
    }
    // The minimum has to be in place before the open, since the expected periods and intervals
    // depend on it.
    time_.SetMinPeriod(c.minPeriod);
    // A failed open ends the whole test, because the checks below would otherwise look at values
    // from an earlier row.
    ASSERT_EQ(TaktorOpen(kClient, kWindow), 0);
    EXPECT_EQ(g_engine.timerMinPeriod, c.minPeriod == 0 ? 1 : c.minPeriod);
    EXPECT_EQ(g_engine.mmePlayTimePeriod, c.mmePeriod);
    EXPECT_EQ(g_engine.mmeTimerInterval, c.mmeInterval);
    EXPECT_EQ(g_engine.smpuParseTimePeriod, c.smpuPeriod);
    EXPECT_EQ(g_engine.smpuTimerInterval, c.smpuInterval);
    EXPECT_EQ(g_engine.optionMask, c.optionMask);
    // The flags are checked a second time as separate fields, which must hold exactly 1:
    // RetriggerMode=9 is stored as 1, not 9.
    EXPECT_EQ(g_engine.useNoteOffMsg8nxx40, (c.optionMask & OPT_NOTE_OFF_8N) ? 1 : 0);
    EXPECT_EQ(g_engine.sendAllNoteOff, (c.optionMask & OPT_ALL_NOTES_OFF) ? 1 : 0);
    EXPECT_EQ(g_engine.sendActiveSensing, (c.optionMask & OPT_ACTIVE_SENSING) ? 1 : 0);
    EXPECT_EQ(g_engine.retriggerMode, (c.optionMask & OPT_RETRIGGER) ? 1 : 0);
    ASSERT_EQ(TaktorClose(kClient), 0);
  }
}

TEST_F(EngineKeysTest, OpenReadsTheLoopLimitKeys) {
  const std::string s = "[TaktorExDefault]\n";
  struct Case {
    std::string ini;
    uint16_t passes, fadeSeconds;
  };
  // In the last row -3 is raised to 0, and 999, which just fits in three characters, is lowered to
  // 600.
  const Case cases[] = {
      {"", 0, 0},  // off by default
      {s + "EndlessLoopPasses=2\nLoopFadeSeconds=8\n", 2, 8},
      {s + "EndlessLoopPasses=-3\nLoopFadeSeconds=999\n", 0, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    std::filesystem::remove(configDir_ + "/TaktorEx.ini");
    if (!c.ini.empty()) {
      WriteIni("TaktorEx.ini", c.ini);
    }
    ASSERT_EQ(TaktorOpen(kClient, kWindow), 0);
    // No row expects 0xFFFF, so a getter that reports success without writing its result is
    // noticed.
    uint16_t passes = 0xFFFF;
    uint16_t fade = 0xFFFF;
    EXPECT_EQ(TaktorGetWord(kClient, PROP_LOOP_PASSES, &passes), 0);
    EXPECT_EQ(TaktorGetWord(kClient, PROP_LOOP_FADE_SECONDS, &fade), 0);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(fade, c.fadeSeconds);
    // The same limit acts differently here: a fade above 600 is clamped when it comes from the
    // file but refused when set through the API.
    EXPECT_EQ(TaktorSetWord(kClient, PROP_LOOP_FADE_SECONDS, 601), ERR_OUT_OF_RANGE);
    // This 3 must not outlive the close: the following rounds expect 2 and then 0 from their own
    // open.
    EXPECT_EQ(TaktorSetWord(kClient, PROP_LOOP_PASSES, 3), 0);
    EXPECT_EQ(TaktorGetWord(kClient, PROP_LOOP_PASSES, &passes), 0);
    EXPECT_EQ(passes, 3);
    ASSERT_EQ(TaktorClose(kClient), 0);
  }
}

TEST_F(EngineKeysTest, ReadEngineSettingSeesThreeCharactersAndFallsBack) {
  WriteIni("TaktorEx.ini", "[TaktorExDefault]\nLong=123456\nEmpty=\n");
  WriteIni("Taktor.ini", "[TaktorExDefault]\nEmpty=7\nOnlyHere=xy\n");
  struct Case {
    const char* key;
    bool present;
    const char* value;
  };
  const Case cases[] = {
      {"Long", true, "123"},
      {"Empty", true, "7"},
      {"OnlyHere", true, "xy"},
      {"Nowhere", false, ""},
  };
  for (const Case& c : cases) {
    // Room for three characters and the terminator. The filling shows that for the key "Nowhere"
    // the function itself writes the empty string.
    char out[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(engine::ReadEngineSetting("TaktorExDefault", c.key, out), c.present) << c.key;
    EXPECT_STREQ(out, c.value) << c.key;
  }
}

// The key belongs to the section [Debug], and the last row shows that the same key under
// [TaktorExDefault] is not seen. The value is kept as a number, not reduced to 0 or 1: -5 stays
// -5.
TEST_F(EngineKeysTest, LibraryStartReadsLoMemDoNotCare) {
  struct Case {
    const char* engineIni;
    const char* playerIni;
    int16_t expected;
  };
  const Case cases[] = {
      {"", "", 0},
      {"[Debug]\nLoMemDoNotCare=1\n", "", 1},
      {"", "[Debug]\nLoMemDoNotCare=-5\n", -5},
      {"[Debug]\nLoMemDoNotCare=0x10\n", "[Debug]\nLoMemDoNotCare=5\n", 1},  // sees "0x1"
      {"[TaktorExDefault]\nLoMemDoNotCare=1\n", "", 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(configDir_ + "/TaktorEx.ini");
    std::filesystem::remove(configDir_ + "/Taktor.ini");
    WriteIni("TaktorEx.ini", c.engineIni);
    WriteIni("Taktor.ini", c.playerIni);
    // 99 is not among the expected values, so a row expecting 0 passes only if LIBMAIN really
    // stores the value.
    g_engine.lowMemDoNotCare = 99;
    EXPECT_EQ(LIBMAIN(3, 0, 0, ""), 1);
    EXPECT_EQ(g_engine.lowMemDoNotCare, c.expected) << c.engineIni << " / " << c.playerIni;
  }
}

}  // namespace
}  // namespace taktor::test
