// The small texts of taktor-cli: option values, result texts, the status line and song texts
// made fit for a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "cli/arg_parse.h"
#include "cli/mix_options.h"
#include "cli/result_text.h"
#include "cli/song_position.h"
#include "cli/status_line.h"
#include "cli/terminal_keys.h"
#include "cli/terminal_text.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

// Times come out in milliseconds: 1:02:03 is 3723 seconds, so 3723000. The fraction is read as
// decimal places: .5 adds 500 and .25 adds 250, and a fourth digit is refused. Minutes may pass 59
// when no hours are given (75:00), but seconds may not.
TEST(CliArguments, SongPositionsAreTimesOrMeasures) {
  struct Case {
    const char* text;
    std::optional<std::pair<uint16_t, uint32_t>> position;
  };
  const Case cases[] = {
      {"0:00", std::pair{TAKTOR_POSITION_MS, 0u}},
      {"1:30", std::pair{TAKTOR_POSITION_MS, 90000u}},
      {"1:30.5", std::pair{TAKTOR_POSITION_MS, 90500u}},
      {"0:07.25", std::pair{TAKTOR_POSITION_MS, 7250u}},
      {"75:00", std::pair{TAKTOR_POSITION_MS, 4500000u}},
      {"1:02:03", std::pair{TAKTOR_POSITION_MS, 3723000u}},
      {"bar:1", std::pair{TAKTOR_POSITION_MEASURE, 1u}},
      {"bar:128", std::pair{TAKTOR_POSITION_MEASURE, 128u}},
      {"bar:0", std::nullopt},
      {"bar:", std::nullopt},
      {"bar:-2", std::nullopt},
      {"1:7", std::nullopt},  // seconds take two digits
      {"1:60", std::nullopt},
      {"1:30.", std::nullopt},
      {"1:30.1234", std::nullopt},
      {"90", std::nullopt},
      {"-1:00", std::nullopt},
      {"1:00:00:00", std::nullopt},
      {"25:00:00", std::nullopt},  // beyond the day the engine looks into a song
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseSongPosition(c.text);
    // Asserted rather than expected, because the block below dereferences c.position after testing
    // parsed alone.
    ASSERT_EQ(parsed.has_value(), c.position.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->unit, c.position->first);
      EXPECT_EQ(parsed->value, c.position->second);
    }
  }
}

// Besides key codes there are two other answers: 0 while the bytes could still grow into a known
// sequence, and -1 once they cannot. So "[1" gives 0, as it may yet become "[1~" or "[1;2D", while
// "[1;5C" gives -1 because only the modifier 2 is known for the arrows.
TEST(CliKeys, EscapeSequencesNameTheMovingKeys) {
  struct Case {
    const char* bytes;  // after ESC
    int key;
  };
  const Case cases[] = {
      {"[", 0},
      {"[1", 0},
      {"[1;", 0},
      {"[1;2", 0},
      {"[D", kKeyLeft},
      {"[C", kKeyRight},
      {"OD", kKeyLeft},
      {"OC", kKeyRight},
      {"[1;2D", kKeyShiftLeft},
      {"[1;2C", kKeyShiftRight},
      {"[H", kKeyHome},
      {"OH", kKeyHome},
      {"[1~", kKeyHome},
      {"[7~", kKeyHome},
      {"[A", -1},
      {"[1;5C", -1},
      {"x", -1},
      {"[5~", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(KeyOfSequence(c.bytes), c.key);
  }
}

// The two parsers differ on sign and fraction: -1 is accepted as an integer but not as a number,
// 0.5 the other way round. Both refuse hexadecimal, exponents, nan and inf, which strtod would
// take, and text left over after the digits.
TEST(CliArguments, NumbersAreWholePlainDecimals) {
  struct Case {
    const char* text;
    std::optional<double> number;  // ParseWholeNumber
    std::optional<long> integer;   // ParseWholeInt
  };
  const Case cases[] = {
      {"20", 20.0, 20},
      {"0.5", 0.5, std::nullopt},
      {"010", 10.0, 10},  // decimal, never octal
      {"-1", std::nullopt, -1},
      {"0x10", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"12x", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing the optionals themselves covers refusals too: two empty ones are equal, and an
    // empty one differs from any value.
    EXPECT_EQ(ParseWholeNumber(c.text), c.number);
    EXPECT_EQ(ParseWholeInt(c.text), c.integer);
  }
}

TEST(CliResultText, NamesLoadFailuresAndFileReasons) {
  // Both ends of the load-failure range are checked: offsets 0 and 31 are printed as the reason,
  // while 32 already falls back to the general text with the whole code.
  EXPECT_EQ(ResultText(ERR_LOAD_LIBRARY_BASE), "library load failed (0)");
  EXPECT_EQ(ResultText(ERR_LOAD_LIBRARY_BASE + 31), "library load failed (31)");
  EXPECT_EQ(ResultText(ERR_LOAD_LIBRARY_BASE + 32), "MIDI device error 10032");
  EXPECT_EQ(ResultText(4), "the MIDI device is in use by another program (MIDI device error 4)");
  EXPECT_EQ(ResultText(6), "the MIDI device has no driver or is gone (MIDI device error 6)");
  EXPECT_EQ(ResultText(65), "MIDI device error 65");
  // The system's reason is added for ERR_FILE_OPEN; the same path with ERR_NOT_RCP keeps the plain
  // result text. The path must not exist on the machine that runs the test.
  EXPECT_EQ(LoadRefusalText("/no/such/folder/song.rcp", ERR_FILE_OPEN),
            "cannot open the file: No such file or directory");
  EXPECT_EQ(LoadRefusalText("/no/such/folder/song.rcp", ERR_NOT_RCP), ResultText(ERR_NOT_RCP));
  // Linux lets a directory be opened for reading, so a plain read-only open would not by itself
  // yield this reason.
  EXPECT_EQ(LoadRefusalText("/", ERR_FILE_OPEN), "cannot open the file: Is a directory");
}

// A busy device on S-MPU ports is the driver that could not open its unit, not another program.
TEST(CliResultText, APlayRefusalOnSmpuPortsNamesTheDriver) {
  const std::string busy = ResultText(4);
  const std::string driver =
      "the S-MPU driver could not open its unit: see Units= and the units' ports in rdSMPU.ini "
      "(MIDI device error 4)";
  const std::string mixed = ResultText(ERR_PORT_MIX) + " (MIDI device error 4)";
  struct Case {
    int16_t code;
    int16_t ids[2];
    // How many entries of ids the call may look at; in the one-port case the second entry is only
    // filler.
    int count;
    std::string text;
  };
  // Code 4 takes its text from the ports: S-MPU ports alone give driver, one beside another kind
  // gives mixed, and none gives busy. Code 6 keeps its ordinary text even on S-MPU ports.
  const Case cases[] = {
      {4, {DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_B}, 2, driver},
      {4, {DEVICE_ID_SMPU2_A, 0}, 1, driver},
      {4, {DEVICE_ID_SMPU1_A, 3}, 2, mixed},
      {4, {1, 2}, 2, busy},
      {6, {DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_B}, 2, ResultText(6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayRefusalText(c.code, c.ids, c.count), c.text) << c.ids[0] << " " << c.ids[1];
  }
}

// Leaves paused, stopped, timeSignature and mix at the defaults of PlayStatus; a test that needs
// them sets them afterwards.
PlayStatus Status(const char* title, uint32_t elapsedMs, uint32_t totalMs, uint16_t measure,
                  uint16_t currentTempo, uint16_t setTempo) {
  PlayStatus s;
  s.title = title;
  s.elapsedMs = elapsedMs;
  s.totalMs = totalMs;
  s.measure = measure;
  s.currentTempo = currentTempo;
  s.setTempo = setTempo;
  return s;
}

TEST(CliStatusLine, ShowsTimesMeasureTemposProgressAndState) {
  struct Case {
    PlayStatus status;
    bool paused, stopped;
    // The high byte is the beats and the low byte the note value, so 0x0C08 shows as 12/8; 0
    // leaves the signature out.
    uint16_t signature;
    const char* expected;
  };
  // The bar has 20 cells, rounded down: 61500 of 240000 ms is 5.125 cells, so 5 are filled. Times
  // drop the part second (61.5 s is 1:01), and an elapsed time past the total fills the bar
  // without overflowing it.
  const Case cases[] = {
      {Status("Song", 0, 240000, 1, 120, 120), false, false, 0x0404,
       "Song  0:00 / 4:00  bar 1 4/4  tempo 120/120  [....................]"},
      {Status("Song", 61500, 240000, 17, 96, 100), true, false, 0x0C08,
       "Song  1:01 / 4:00  bar 17 12/8  tempo 96/100  [#####...............]  paused"},
      {Status("Song", 0, 240000, 3, 120, 120), false, true, 0x0304,
       "Song  0:00 / 4:00  bar 3 3/4  tempo 120/120  [....................]  stopped"},
      {Status("Song", 300000, 240000, 99, 120, 120), false, false, 0,
       "Song  5:00 / 4:00  bar 99  tempo 120/120  [####################]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PlayStatus status = c.status;
    status.paused = c.paused;
    status.stopped = c.stopped;
    status.timeSignature = c.signature;
    EXPECT_EQ(FormatStatus(status, 120), c.expected);
  }
}

TEST(CliStatusLine, NamesTheMixInForce) {
  struct Case {
    // Channel masks come in pairs, ports A and B, with bit 0 as channel 1: 0x0203 is A1, A2 and
    // A10. Two neighbours stay separate, three or more join into a range, so 0x001D gives A1,A3-5.
    // Tracks use one 64-bit mask, where bit 35 is track 36.
    MixRequest mix;
    const char* expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{{0x0001, 0}, {0, 0}, 0, 0}, "mute A1"},
      {{{0x0203, 0x8000}, {0, 0}, 0, 0}, "mute A1,A2,A10,B16"},
      {{{0x001D, 0}, {0, 0x0002}, 0, 0}, "mute A1,A3-5  solo B2"},
      {{{0, 0}, {0, 0}, (uint64_t{1} << 35) | 0x7, -3}, "tracks muted 1-3,36  transpose -3"},
      {{{0, 0}, {0xFFFF, 0xFFFF}, 0, 24}, "solo A1-16,B1-16  transpose +24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MixStatusText(c.mix), c.expected);
  }
  // On the line: after the tempo, and given up before it when the room is short.
  PlayStatus status = Status("Song", 0, 240000, 1, 120, 120);
  // The full line takes 86 columns, 62 without the progress bar and 39 without the mix as well.
  // With one column kept spare, width 80 therefore drops the progress bar and width 50 also the
  // mix.
  status.mix = "mute A1  transpose +2";
  EXPECT_EQ(FormatStatus(status, 120),
            "Song  0:00 / 4:00  bar 1  tempo 120/120  mute A1  transpose +2  "
            "[....................]");
  EXPECT_EQ(FormatStatus(status, 80),
            "Song  0:00 / 4:00  bar 1  tempo 120/120  mute A1  transpose +2");
  EXPECT_EQ(FormatStatus(status, 50), "Song  0:00 / 4:00  bar 1  tempo 120/120");
}

// On any width the line stays inside the terminal (one column spare, so that it never wraps
// and every redraw overwrites it), parts give way in a fixed order, and what is shown of the
// title is its start.
TEST(CliStatusLine, FitsEveryWidthGivingUpPartsInOrder) {
  const char* const titles[] = {
      "Song", "A rather long title of a song, longer than any terminal line would want",
      "\xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91\xE3\x81\xAE\xE3\x83\x86\xE3\x83\xBC"
      "\xE3\x83\x9E (Theme of Dawn)",              // 夜明けのテーマ, two columns each
      "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3 ABC",  // ｱｲｳ: half-width, one column each
  };
  for (const char* title : titles) {
    for (bool paused : {false, true}) {
      PlayStatus status = Status(title, 61500, 240000, 17, 96, 100);
      status.paused = paused;
      status.timeSignature = 0x0608;
      const std::string times = "1:01 / 4:00";
      const std::string mark = paused ? "  paused" : "";
      for (int width = 0; width <= 130; ++width) {
        SCOPED_TRACE(std::string(title) + " at width " + std::to_string(width));
        const std::string line = FormatStatus(status, width);
        // Measured in columns, not bytes, since the Japanese titles take three bytes per
        // character. The max keeps the limit at 0 for width 0.
        ASSERT_LE(DisplayColumns(line), std::max(width - 1, 0)) << line;
        const bool hasBar = line.find("  bar 17 6/8") != std::string::npos;
        const bool hasTempo = line.find("  tempo 96/100") != std::string::npos;
        const bool hasProgress = line.find("  [#####") != std::string::npos;
        // These two implications fix the order: progress goes before tempo, and tempo before the
        // measure.
        EXPECT_TRUE(!hasProgress || hasTempo) << line;
        EXPECT_TRUE(!hasTempo || hasBar) << line;
        // From here on the times and the pause mark must survive: 11 columns, or 19 when paused,
        // so from width 12 or 20.
        if (width - 1 >= static_cast<int>((times + mark).size())) {
          // With the measure gone, the mark must follow the times directly; otherwise other parts
          // may stand between them.
          EXPECT_NE(line.find(times + (hasBar ? "" : mark)), std::string::npos) << line;
          EXPECT_EQ(line.find("  paused") != std::string::npos, paused) << line;
        }
        const size_t timesAt = line.find(times);
        // The title is followed by two blanks. Without this check, timesAt - 2 would wrap round
        // when the line begins with the times.
        if (timesAt != std::string::npos && timesAt >= 2) {
          const std::string shown = line.substr(0, timesAt - 2);
          EXPECT_EQ(std::string(title).compare(0, shown.size(), shown), 0) << line;
          if (!hasProgress && hasBar) {
            // A part gave way so that the title keeps its first 16 columns (less one where a
            // wide character does not fit).
            EXPECT_GE(DisplayColumns(shown), std::min(DisplayColumns(title), 16) - 1) << line;
          }
          // Times, measure, tempo, progress and pause mark need 69 columns and the title's gap 2,
          // so width 100 leaves 28 for the title.
          if (width >= 100) {
            EXPECT_TRUE(hasProgress) << "a wide terminal has room for everything: " << line;
          }
        }
      }
    }
  }
}

TEST(CliTerminalText, SongTextsLoseWhatATerminalWouldActOn) {
  struct Case {
    std::string text, safe;
  };
  // Escape sequences vanish whole, while other controls become one blank each, so "\r\n" gives
  // two. Some literals are split because a hex escape swallows every hex digit after it: "\x1bcB"
  // would be read as a single character.
  const Case cases[] = {
      {"Plain title", "Plain title"},
      {"\x1b[31mRed\x1b[0m Song", "Red Song"},  // colour sequences of old titles
      {"\x1b[1;33;44mX", "X"},                  // with several parameters
      {"A\x1b"
       "cB",
       "AB"},                                             // a two-byte escape
      {"Tab\there\r\nnext\x07\x7f", "Tab here  next  "},  // other controls become blanks
      {"\xC2\x9B"
       "2J C1",
       " 2J C1"},                                                // a C1 control (CSI) too
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本 stays
      {"cut \x1b[", "cut "},                                     // a sequence cut off by the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalSafe(c.text), c.safe);
  }
}

TEST(CliTerminalText, WidthsCountWideCharactersTwiceAndCutsKeepCharactersWhole) {
  struct Case {
    std::string text;
    int columns;
    int cutTo;
    std::string cut;
  };
  const std::string nichi = "\xE6\x97\xA5";  // 日, wide
  const std::string halfA = "\xEF\xBD\xB1";  // ｱ, half-width katakana
  const std::string fullA = "\xEF\xBC\xA1";  // Ａ, full-width Latin
  const std::string arrow = "\xE2\x86\x92";  // →, ambiguous: counted wide
  // A cut stops at the first character that does not fit, rather than skipping it: in the second
  // case x would still fit into the third column, yet only the first wide character is kept.
  const Case cases[] = {
      {"abc", 3, 2, "ab"},
      {nichi + nichi + "x", 5, 3, nichi},  // no half of a wide character
      {halfA + halfA + halfA, 3, 2, halfA + halfA},
      {fullA + "b", 3, 2, fullA},
      {arrow, 2, 1, ""},
      {"a\xE6\x97", 5, 3, "a\xE6"},  // stray bytes: two columns each, like any unknown
      {"", 0, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayColumns(c.text), c.columns);
    EXPECT_EQ(CutToColumns(c.text, c.cutTo), c.cut);
    // A negative width, which a caller may reach by subtraction, counts as no room.
    EXPECT_EQ(CutToColumns(c.text, -1), "");
    EXPECT_EQ(CutToColumns(c.text, c.columns), c.text);
  }
}

}  // namespace
}  // namespace taktor::cli
