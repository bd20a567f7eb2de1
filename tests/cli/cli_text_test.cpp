// The small texts of taktor-cli: option values, result texts and the status line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/arg_parse.h"
#include "cli/result_text.h"
#include "cli/status_line.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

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
    EXPECT_EQ(ParseWholeNumber(c.text), c.number);
    EXPECT_EQ(ParseWholeInt(c.text), c.integer);
  }
}

TEST(CliResultText, NamesLoadFailuresAndFileReasons) {
  EXPECT_EQ(ResultText(ERR_LOAD_LIBRARY_BASE), "library load failed (0)");
  EXPECT_EQ(ResultText(ERR_LOAD_LIBRARY_BASE + 31), "library load failed (31)");
  EXPECT_EQ(ResultText(ERR_LOAD_LIBRARY_BASE + 32), "MIDI device error 10032");
  EXPECT_EQ(LoadRefusalText("/no/such/folder/song.rcp", ERR_FILE_OPEN),
            "cannot open the file: No such file or directory");
  EXPECT_EQ(LoadRefusalText("/no/such/folder/song.rcp", ERR_NOT_RCP), ResultText(ERR_NOT_RCP));
}

TEST(CliStatusLine, ShowsTimesMeasureTemposProgressAndPause) {
  struct Case {
    const char* title;
    uint32_t elapsedMs, totalMs;
    uint16_t measure, currentTempo, setTempo;
    bool paused;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"Song", 0, 240000, 1, 120, 120, false, 80,
       "Song  0:00 / 4:00  bar 1  tempo 120/120  [....................]"},
      {"Song", 61500, 240000, 17, 96, 100, true, 80,
       "Song  1:01 / 4:00  bar 17  tempo 96/100  [#####...............]  paused"},
      {"Song", 300000, 240000, 99, 120, 120, false, 80,
       "Song  5:00 / 4:00  bar 99  tempo 120/120  [####################]"},
      // The title gives way to the numbers on a narrow terminal; wide characters count double.
      {"A long title", 0, 0, 0, 0, 0, false, 61,
       "A lon  0:00 / 0:00  bar 0  tempo 0/0  [....................]"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 0, 0, 0, 0, 0, false, 61,
       "\xE6\x97\xA5\xE6\x9C\xAC  0:00 / 0:00  bar 0  tempo 0/0  [....................]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PlayStatus status;
    status.title = c.title;
    status.elapsedMs = c.elapsedMs;
    status.totalMs = c.totalMs;
    status.measure = c.measure;
    status.currentTempo = c.currentTempo;
    status.setTempo = c.setTempo;
    status.paused = c.paused;
    EXPECT_EQ(FormatStatus(status, c.width), c.expected);
  }
}

}  // namespace
}  // namespace taktor::cli
