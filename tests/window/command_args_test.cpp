/*
 * Checks how typed command arguments are packed into a single integer and unpacked again. The
 * first test holds the packed form against literal words, so a layout change fails even if packing
 * and unpacking change together. The second sends values both ways and picks those that a wrong
 * sign or a mixed-up word would spoil.
 */
#include "player/window/commands/command_args.h"

#include <gtest/gtest.h>

namespace taktor::window {
namespace {

// The commands' wire form is fixed: the first value in the low word, the second in the high
// word, each 16 bits; signed values travel as their 16-bit pattern and come back signed.
TEST(CommandArgsTest, TwoValuesTravelLowWordFirst) {
  struct WireCase {
    const char* name;
    intptr_t packed;
    intptr_t wire;
  };
  // 1004 is 0x03EC, so the notice {1004, 4} becomes 0x0004 above 0x03EC. In the range, -32767
  // travels as 0x8001. A client width uses the high word alone: 640 is 0x0280. ValueArg(-1) must
  // leave the high word zero, and the "no tempo" word must not be sign-extended beyond 32 bits.
  const WireCase cases[] = {
      {"notice", CommandArg(ControlNotice{1004, 4}), 0x000403EC},
      {"range", CommandArg(ValueRange{-32767, 32767}), 0x7FFF8001},
      {"press", CommandArg(ButtonPress{0x04B2, 1}), 0x000104B2},
      {"switch", CommandArg(ButtonSwitch{0x04B1, true}), 0x000104B1},
      {"look", CommandArg(ButtonLook{0x4000, false}), 0x00004000},
      {"tempo", CommandArg(ShownTempo{120, 118}), 0x00760078},
      {"no tempo", CommandArg(kNoTempo), 0xFFFFFFFF},
      {"width", CommandArg(ClientWidth{640}), 0x02800000},
      {"value", ValueArg(-1), 0x0000FFFF},
  };
  for (const WireCase& c : cases) {
    EXPECT_EQ(c.packed, c.wire) << c.name;
  }
}

TEST(CommandArgsTest, EachArgumentComesBackAsItWasSent) {
  for (const ValueRange range :
       {ValueRange{-32767, 32767}, ValueRange{90, 150}, ValueRange{-1, -1}, ValueRange{0, 0}}) {
    EXPECT_EQ(ArgOf<ValueRange>(CommandArg(range)), range);
    // RangeWord must give a word that reads back just like CommandArg's.
    EXPECT_EQ(ArgOf<ValueRange>(RangeWord(range)), range);
  }
  // Without sign extension on the way back, -1 would return as 65535 and -32768 as 32768.
  for (const int16_t value : {int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{32767}}) {
    EXPECT_EQ(ValueOf(ValueArg(value)), value);
  }
  // Both values have their top bit set, so reading either word as signed would fail here.
  const ControlNotice notice = ArgOf<ControlNotice>(CommandArg(ControlNotice{0xFFFF, 0x8001}));
  EXPECT_EQ(notice.id, 0xFFFF);
  EXPECT_EQ(notice.notification, 0x8001);
  const ButtonPress press = ArgOf<ButtonPress>(CommandArg(ButtonPress{0x04B3, 0xFFFF}));
  EXPECT_EQ(press.button, 0x04B3);
  EXPECT_EQ(press.state, 0xFFFF);
  // The repaint flag must survive in both settings without disturbing the state beside it.
  for (const bool repaint : {false, true}) {
    EXPECT_EQ(ArgOf<ButtonSwitch>(CommandArg(ButtonSwitch{7, repaint})).repaintNow, repaint);
    EXPECT_EQ(ArgOf<ButtonLook>(CommandArg(ButtonLook{0x4001, repaint})).repaintNow, repaint);
    EXPECT_EQ(ArgOf<ButtonLook>(CommandArg(ButtonLook{0x4001, repaint})).state, 0x4001);
  }
  // Any non-zero high word repaints, as the buttons always read it.
  EXPECT_TRUE(ArgOf<ButtonLook>(CommandArg(WordPair{1, 0x0100})).repaintNow);
  // Both halves read back as unsigned 0xFFFF, not as -1.
  const ShownTempo tempo = ArgOf<ShownTempo>(CommandArg(kNoTempo));
  EXPECT_EQ(tempo.base, 0xFFFF);
  EXPECT_EQ(tempo.current, 0xFFFF);
  EXPECT_EQ(ClientWidthOf(CommandArg(ClientWidth{0xFFFF})).width, 0xFFFF);
  const char text[] = "1:05";
  // Comparing const char pointers compares addresses: the argument carries the pointer itself, so
  // the text must outlive its use.
  EXPECT_EQ(TextOf(CommandArg(text)), text);
  EXPECT_EQ(TextOf(CommandArg(static_cast<const char*>(nullptr))), nullptr);
}

}  // namespace
}  // namespace taktor::window
