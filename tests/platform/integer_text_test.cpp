// The scanner under every integer setting: what it reads in each syntax and how large it says
// the number is.
#include "platform/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace taktor::platform {
namespace {

// Runs the integer scanner over a table of texts and compares the fields of its result with the
// expected ones, then checks narrowing to 16 bits and blank skipping on their own. Each table row
// picks one of two syntaxes: the plain one, or the full one that also takes a hex prefix and
// blanks after a sign. The 16-bit cases are scanned with the full syntax, since some of them are
// written in hex.
constexpr IntegerSyntax kPlain{};
constexpr IntegerSyntax kFull{.hex = true, .blanksAfterSign = true};

struct ScanCase {
  const char* text;
  IntegerSyntax syntax;
  // Counts digits alone, without sign or prefix: "0x1aF" gives 3. Zero means no number was read,
  // even if a sign or "0x" was consumed.
  int digits;
  bool hex;
  bool negative;
  // The magnitude modulo 2^32 with no sign applied: "-17x" gives 17 with negative set, and
  // "4294967297" gives 1 with huge set.
  uint32_t low;
  bool huge;
  const char* rest;  // what follows the last digit
};

const ScanCase kCases[] = {
    // Blanks and signs.
    {"42", kPlain, 2, false, false, 42, false, ""},
    {" \t42 ", kPlain, 2, false, false, 42, false, " "},
    {"-17x", kPlain, 2, false, true, 17, false, "x"},
    {"+5", kPlain, 1, false, false, 5, false, ""},
    {"- 5", kPlain, 0, false, true, 0, false, " 5"},
    {"- \t5", kFull, 1, false, true, 5, false, ""},
    {"--5", kFull, 0, false, true, 0, false, "-5"},
    // Hexadecimal only where the syntax allows it, and never after a sign.
    {"0x1aF", kFull, 3, true, false, 0x1AF, false, ""},
    {"0X10g", kFull, 2, true, false, 0x10, false, "g"},
    {"0x10", kPlain, 1, false, false, 0, false, "x10"},
    {"-0x10", kFull, 1, false, true, 0, false, "x10"},
    {"0x", kFull, 0, true, false, 0, false, ""},
    {"0xg", kFull, 0, true, false, 0, false, "g"},
    {"ff", kFull, 0, false, false, 0, false, "ff"},
    // 32 bits and beyond: the low bits and the overflow.
    {"4294967295", kPlain, 10, false, false, UINT32_MAX, false, ""},
    {"4294967296", kPlain, 10, false, false, 0, true, ""},
    {"4294967297", kPlain, 10, false, false, 1, true, ""},
    {"18446744073709551617", kPlain, 20, false, false, 1, true, ""},  // 2^64 + 1
    {"0xFFFFFFFF", kFull, 8, true, false, UINT32_MAX, false, ""},
    {"0x100000001", kFull, 9, true, false, 1, true, ""},
    // No number.
    {"", kFull, 0, false, false, 0, false, ""},
    {"  ", kFull, 0, false, false, 0, false, ""},
    {"abc", kFull, 0, false, false, 0, false, "abc"},
};

TEST(IntegerTextTest, ScansEachSyntaxAndKeepsTheLowBitsOfLargeNumbers) {
  for (const ScanCase& c : kCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"" +
                 (c.syntax.hex ? " with hex and blanks after the sign" : " plain"));
    const ScannedInteger n = ScanInteger(c.text, c.syntax);
    EXPECT_EQ(n.digits, c.digits);
    EXPECT_EQ(n.hex, c.hex);
    EXPECT_EQ(n.negative, c.negative);
    EXPECT_EQ(n.low, c.low);
    EXPECT_EQ(n.huge, c.huge);
    EXPECT_STREQ(n.end, c.rest);
  }
}

// Decimal text must lie in -32768..32767, but hex is taken as a bit pattern up to 0xFFFF, so
// "0x8000" gives -32768 while "32768" does not fit.
TEST(IntegerTextTest, SixteenBitRangeDependsOnTheForm) {
  struct Case {
    const char* text;
    bool fits;
    int16_t value;  // when it fits
  };
  // "4294967296" and "0x100000000" both have low bits of 0, so only the huge flag tells them from
  // a 0 that fits.
  const Case cases[] = {
      {"32767", true, 32767},    {"32768", false, 0},   {"+32768", false, 0},
      {"-32768", true, -32768},  {"-32769", false, 0},  {"0xFFFF", true, -1},
      {"0x8000", true, -32768},  {"0x10000", false, 0}, {"4294967296", false, 0},
      {"0x100000000", false, 0}, {"", true, 0},
  };
  for (const Case& c : cases) {
    const ScannedInteger n = ScanInteger(c.text, kFull);
    EXPECT_EQ(n.FitsInt16(), c.fits) << '"' << c.text << '"';
    if (c.fits) {
      EXPECT_EQ(n.Int16(), c.value) << '"' << c.text << '"';
    }
  }
}

TEST(IntegerTextTest, SkipBlanksStopsAtTheFirstOther) {
  EXPECT_STREQ(SkipBlanks(" \t \t1 "), "1 ");
  EXPECT_STREQ(SkipBlanks("\n1"), "\n1");
  EXPECT_STREQ(SkipBlanks(""), "");
}

}  // namespace
}  // namespace taktor::platform
