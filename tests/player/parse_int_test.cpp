// The integer parser behind every numeric setting and numeric field.
#include "player/core/text/parse_int.h"

#include <gtest/gtest.h>

#include <string>

namespace taktor::player {
namespace {

struct ParseCase {
  const char* text;
  bool ok;
  int16_t value;     // when ok
  const char* rest;  // text left after the number and its trailing blanks, when ok
};

const ParseCase kCases[] = {
    // Hexadecimal: both prefixes and digit cases, 16-bit patterns, the 0xFFFF limit.
    {"0x7FFF", true, 0x7FFF, ""},
    {"0xFFFF", true, -1, ""},
    {"0x8007", true, static_cast<int16_t>(0x8007), ""},
    {"0XaB", true, 0xAB, ""},
    {"0x00000010", true, 16, ""},
    {"0x10000", false, 0, nullptr},
    {"0x", false, 0, nullptr},
    {"0xG", false, 0, nullptr},
    {"0x1G", true, 1, "G"},
    // Decimal limits, with and without sign.
    {"32767", true, 32767, ""},
    {"32768", false, 0, nullptr},
    {"+32767", true, 32767, ""},
    {"+32768", false, 0, nullptr},
    {"-32768", true, -32768, ""},
    {"-32769", false, 0, nullptr},
    {"99999999999", false, 0, nullptr},
    {"007", true, 7, ""},
    // Blanks before the number, after a sign, and after the number.
    {" \t42", true, 42, ""},
    {"- 5", true, -5, ""},
    {"+\t7", true, 7, ""},
    {"12  \t", true, 12, ""},
    {"12 , 3", true, 12, ", 3"},
    {"-0x10", true, 0, "x10"},
    // No number at all.
    {"", false, 0, nullptr},
    {"   ", false, 0, nullptr},
    {"-", false, 0, nullptr},
    {"- ", false, 0, nullptr},
    {"abc", false, 0, nullptr},
    {",1", false, 0, nullptr},
};

TEST(ParseIntTest, AcceptsOrRefusesEachFormAndStopsAfterTrailingBlanks) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    constexpr int16_t kUntouched = 0x5A5A;
    int16_t value = kUntouched;
    const char* end = ParseInt(c.text, &value);
    if (c.ok) {
      ASSERT_NE(end, nullptr);
      EXPECT_EQ(value, c.value);
      EXPECT_STREQ(end, c.rest);
    } else {
      EXPECT_EQ(end, nullptr);
      EXPECT_EQ(value, kUntouched) << "the value is written only on success";
    }
  }
}

}  // namespace
}  // namespace taktor::player
