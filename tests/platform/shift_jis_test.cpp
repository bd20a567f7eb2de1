// The lead-byte test that keeps Shift-JIS double-byte characters whole everywhere.
#include "platform/shift_jis.h"

#include <gtest/gtest.h>

namespace taktor::platform {
namespace {

TEST(ShiftJisTest, LeadBytesAreTheTwoRangesAndNothingAround) {
  struct Case {
    unsigned char byte;
    bool lead;
  };
  const Case cases[] = {
      {0x00, false}, {0x41, false}, {0x7F, false}, {0x80, false},  // ASCII and the byte below
      {0x81, true},  {0x88, true},  {0x9F, true},                  // first range
      {0xA0, false}, {0xA1, false}, {0xDF, false},                 // single-byte katakana
      {0xE0, true},  {0xEA, true},  {0xFC, true},                  // second range
      {0xFD, false}, {0xFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLeadByte(c.byte), c.lead) << "byte 0x" << std::hex << int{c.byte};
  }
}

TEST(ShiftJisTest, PlainCharsAnswerAsTheirUnsignedBytes) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(IsLeadByte(static_cast<char>(byte)), IsLeadByte(byte)) << "byte " << b;
  }
}

}  // namespace
}  // namespace taktor::platform
