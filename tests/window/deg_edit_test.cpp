// The numeric edit control: digits shift in from the right within the field's width, Backspace
// and Delete take the last one away, other keys beep and change nothing; the owner's messages
// set and read range and value, the value read back clamped to the range.
#include "player/window/controls/deg_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/frame_3d.h"

namespace taktor::window {
namespace {

// These tests drive a numeric edit control the way its owner and the keyboard do: commands set the
// range and value, key clicks change the digits, and the text, replies and painted pixels are then
// checked. A range must be sent before the value or the keys mean much, since it fixes how many
// digits the field keeps. Both ends of a range travel packed in one command argument, and the
// reply is compared in the same packed form.
intptr_t Range(int16_t minimum, int16_t maximum) {
  return CommandArg(ValueRange{minimum, maximum});
}

struct EditFixture {
  // Owns both fields: they are its children, so Qt deletes them with it and the raw pointers below
  // must not outlive the fixture.
  QWidget parent;
  DegEdit* edit;
  DegEdit* other;  // the next field in the focus chain
  EditFixture() {
    edit = new DegEdit(3302, &parent);
    edit->setGeometry(4, 4, 40, 20);
    other = new DegEdit(3306, &parent);
    other->setGeometry(50, 4, 40, 20);
    parent.resize(100, 30);
    parent.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  std::string Text() const { return edit->text().toStdString(); }
  // Types `keys`: digits and letters as characters, '\b' as Backspace, '\x7f' as Delete.
  void Type(const std::string& keys) const {
    // Each key event is delivered to the field itself, so typing works even when the field does
    // not have the focus.
    for (char key : keys) {
      if (key == '\b') {
        QTest::keyClick(edit, Qt::Key_Backspace);
      } else if (key == '\x7f') {
        QTest::keyClick(edit, Qt::Key_Delete);
      } else {
        QTest::keyClick(edit, key);
      }
    }
  }
};

TEST(DegEditTest, TypingShiftsDigitsInWithinTheFieldAndBackspaceTakesThemAway) {
  struct TypingCase {
    const char* name;
    bool setRange;
    int16_t minimum, maximum, start;
    std::string keys;
    std::string shown;
    int16_t value;   // DEG_GET_VALUE: clamped to the range
    int16_t parsed;  // DEG_PARSE_TEXT: as it stands
  };
  // A digit makes value * 10 + digit, cut to the field's width: 5, 7, 3 in two places gives 57,
  // then 573, kept as 73. The sign stays through this, so -3 and 4 give -30 + 4 = -26, one
  // character wider than the field. At the sixteen-bit edge 32767 * 10 + 1 = 327671 wraps to -9.
  const TypingCase cases[] = {
      {"set value in two places", true, 1, 15, 5, "", " 5", 5, 5},
      {"a digit shifts in", true, 1, 15, 5, "7", "57", 15, 57},
      {"the leftmost drops out of a full field", true, 1, 15, 5, "73", "73", 15, 73},
      {"backspace on two digits", true, 1, 15, 57, "\b", " 5", 5, 5},
      {"backspace on one digit", true, 1, 15, 5, "\b", " 0", 1, 0},
      {"delete as backspace", true, 1, 15, 57, "\x7f", " 5", 5, 5},
      {"below the range clamps up", true, 5, 20, 0, "3", " 3", 5, 3},
      {"negative in two places", true, -5, 5, -3, "", "-3", -3, -3},
      {"a digit after a sign", true, -5, 5, -3, "4", "-26", -5, -26},
      {"three places", true, 0, 999, 0, "1234", "234", 234, 234},
      {"sixteen-bit arithmetic wraps", true, -32767, 32767, 32767, "1", "    -9", -9, -9},
      {"no range yet: width 0 shows 0", false, 0, 0, 1234, "", "0", 0, 0},
      {"no range yet: typing keeps 0", false, 0, 0, 0, "5", "0", 0, 0},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh control for each case, because the last two cases need one that has never been given
    // a range.
    EditFixture f;
    if (c.setRange) {
      SendCommand(f.edit, DEG_SET_RANGE, Range(c.minimum, c.maximum));
    }
    // The cast keeps a negative start within sixteen bits, -3 going out as 65533; the int16_t
    // casts on the replies turn such values back.
    SendCommand(f.edit, DEG_SET_VALUE, static_cast<uint16_t>(c.start));
    f.Type(c.keys);
    EXPECT_EQ(f.Text(), c.shown);
    EXPECT_EQ(static_cast<int16_t>(SendCommand(f.edit, DEG_GET_VALUE, 0)), c.value);
    EXPECT_EQ(static_cast<int16_t>(SendCommand(f.edit, DEG_PARSE_TEXT, 0)), c.parsed);
  }
}

TEST(DegEditTest, RangeAndWidthFollowTheLongerEnd) {
  struct WidthCase {
    int16_t minimum, maximum;
    uint16_t width;
  };
  // The width is the character count of the longer end, sign included: -10..5 needs three, 0..0
  // one. One control takes all the cases in turn, so the width must shrink as well as grow.
  const WidthCase cases[] = {{1, 15, 2},  {-5, 5, 2},         {-10, 5, 3}, {5, 20, 2},
                             {0, 600, 3}, {-32767, 32767, 6}, {0, 0, 1}};
  EditFixture f;
  EXPECT_EQ(SendCommand(f.edit, DEG_GET_RANGE, 0), Range(-32767, 32767)) << "before any range";
  // The default range alone gives no width, though the same range sent explicitly gives 6.
  EXPECT_EQ(f.edit->FieldWidth(), 0);
  for (const WidthCase& c : cases) {
    SendCommand(f.edit, DEG_SET_RANGE, Range(c.minimum, c.maximum));
    EXPECT_EQ(SendCommand(f.edit, DEG_GET_RANGE, 0), Range(c.minimum, c.maximum));
    EXPECT_EQ(f.edit->FieldWidth(), c.width) << c.minimum << ".." << c.maximum;
  }
}

TEST(DegEditTest, TextIsReadAsANumberAndShownInTheField) {
  struct TextCase {
    const char* text;
    int16_t number;
    std::string shown;
  };
  // The returned number is neither clamped nor cut: 123 comes back whole while the field shows 23.
  // Reading stops at the first character that does not fit, and 99999, too large for sixteen bits,
  // reads as 0 instead of wrapping.
  const TextCase cases[] = {{"0x0C", 12, "12"}, {"7", 7, " 7"},    {"  -4", -4, "-4"},
                            {"abc", 0, " 0"},   {"", 0, " 0"},     {"123", 123, "23"},
                            {"+9 ms", 9, " 9"}, {"99999", 0, " 0"}};
  EditFixture f;
  SendCommand(f.edit, DEG_SET_RANGE, Range(1, 15));
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(f.edit->SetWindowText(c.text), c.number);
    EXPECT_EQ(f.Text(), c.shown);
  }
}

TEST(DegEditTest, OtherKeysBeepAndChangeNothing) {
  EditFixture f;
  SendCommand(f.edit, DEG_SET_RANGE, Range(1, 15));
  SendCommand(f.edit, DEG_SET_VALUE, 5);
  // Digits on the clipboard make a paste that got through visible in the text.
  QApplication::clipboard()->setText(QStringLiteral("99"));
  QSignalSpy beeps(f.edit, &QLineEdit::inputRejected);
  QTest::keyClick(f.edit, 'a');
  QTest::keyClick(f.edit, '-');
  QTest::keyClick(f.edit, ' ');
  QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.Text(), " 5");
  // A lower bound, so the test does not settle whether the refused paste beeps too.
  EXPECT_GE(beeps.count(), 3) << "a letter, a sign and a blank each beep";
  QTest::keyClick(f.edit, Qt::Key_Left);
  QTest::keyClick(f.edit, Qt::Key_Home);
  // The 8 must still enter on the right, 5 * 10 + 8 = 58, although Home would put a plain line
  // edit's cursor at the front.
  QTest::keyClick(f.edit, '8');
  EXPECT_EQ(f.Text(), "58") << "the cursor keys do not move where digits go in";
}

TEST(DegEditTest, FocusDrawsTheInnerFrameAndTheCaretAndTabMovesOn) {
  EditFixture f;
  f.parent.activateWindow();
  // A widget reports focus only in an active window, so the rest cannot be judged without this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.parent));
  // Renders the field anew on each call, so a check sees the current focus state.
  const auto pixel = [&f](int x, int y) { return QColor(f.edit->grab().toImage().pixel(x, y)); };
  const int w = f.edit->width();
  // Focus starts elsewhere to show that the frame and caret points are not black beforehand.
  f.other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(pixel(0, 0), kBlack) << "the outer frame is always there";
  EXPECT_NE(pixel(1, 5), kBlack);
  EXPECT_NE(pixel(w - 7, 8), kBlack);
  f.edit->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(f.edit->hasFocus());
  EXPECT_EQ(pixel(1, 5), kBlack) << "the inner frame of the focused field";
  EXPECT_EQ(pixel(w - 7, 8), kBlack) << "the caret";
  EXPECT_EQ(pixel(w - 6, 5), kBlack);
  // The second field is next because Qt's tab order follows creation order by default.
  QTest::keyClick(f.edit, Qt::Key_Tab);
  EXPECT_TRUE(f.other->hasFocus()) << "Tab is the dialog's, not the field's";
}

}  // namespace
}  // namespace taktor::window
