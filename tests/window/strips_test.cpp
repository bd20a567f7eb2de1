// The title strip, the status strip and its texts, and the song memo window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <array>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/cell_text_field.h"
#include "player/window/panels/song_memo.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/title_bar.h"
#include "tests/window/panel_fixture.h"

namespace taktor::window {
namespace {

// Checks the strips and the memo window by their texts, geometry and pixels, without a running
// player. The first test calls the text formatters directly; the others send commands to a strip,
// a field or the memo window and read back the result. Dark pixels in a grabbed image stand for
// drawn text, and the list of drawn cells shows what a repaint touched. That list grows until it
// is cleared, so it is cleared before each step that is measured.
TEST(StatusTextTest, TimeAndMeasureTexts) {
  struct TimeCase {
    uint32_t elapsedMs, totalMs;
    const char* text;
  };
  // Milliseconds are cut, not rounded: 59999 shows 0:59 and 200999 shows 3:20. The largest value,
  // 4294967295 ms, is 71582 minutes and 47 seconds, and 71582 modulo 100 gives 82:47.
  const TimeCase cases[] = {
      {0, 0, " 0:00- 0:00"},
      {59999, 60000, " 0:59- 1:00"},
      {65000, 200999, " 1:05- 3:20"},
      {100u * 60000, 99u * 60000 + 59999, " 0:00-99:59"},  // minutes are shown modulo 100
      {0xFFFFFFFFu, 0, "82:47- 0:00"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(FormatTimeText(c.elapsedMs, c.totalMs), c.text);
  }
  // Measure 0 gives no text at all; other numbers are padded with blanks to five places, which the
  // largest 16-bit value fills.
  EXPECT_EQ(FormatMeasureText(0), "");
  EXPECT_EQ(FormatMeasureText(7), "    7");
  EXPECT_EQ(FormatMeasureText(65535), "65535");
}

TEST(StatusStripTest, TimeFieldRepaintsOnlyTheCharactersThatChanged) {
  PanelFixture f;
  CellTextField* time = StatusStrip(f.state.panels)->TimeField();
  SendCommand(StatusStrip(f.state.panels), CMD_SET_TIME_TEXT, CommandArg("01:04-03:20"));
  EXPECT_EQ(time->Text(), "01:04-03:20");
  time->ClearDrawnCells();
  SendCommand(StatusStrip(f.state.panels), CMD_SET_TIME_TEXT, CommandArg("01:05-03:20"));
  // Only the 4 at index 4 became a 5; the other ten characters are the same and are not drawn
  // again.
  EXPECT_EQ(time->DrawnCells(), std::vector<int>{4});
  time->ClearDrawnCells();
  // Sent to the field itself this time, which takes the same command as the strip. Against
  // 01:05-03:20, the characters at 0, 3 and 10 differ.
  SendCommand(time, CMD_SET_TIME_TEXT, CommandArg("11:15-03:21"));
  EXPECT_EQ(time->DrawnCells(), (std::vector<int>{0, 3, 10}));
  time->ClearDrawnCells();
  SendCommand(time, CMD_SET_TIME_TEXT, 1);  // redraw everything kept
  EXPECT_EQ(time->DrawnCells().size(), 11u);
  // A shorter text leaves the old characters beyond its end on the screen.
  const QImage before = time->grab().toImage();
  SendCommand(time, CMD_SET_TIME_TEXT, CommandArg("11:15"));
  EXPECT_EQ(time->Text(), "11:15");
  // The pictures can be equal because 11:15 is also the start of the text drawn before; the six
  // characters after it simply stay.
  EXPECT_EQ(time->grab().toImage(), before);
}

TEST(StatusStripTest, MeasureFieldIsRightAligned) {
  PanelFixture f;
  CellTextField* measure = StatusStrip(f.state.panels)->Field(ID_MEASURE_FIELD);
  // Gives the leftmost and rightmost columns with a dark pixel, or -1 for both when the field is
  // blank.
  const auto inkColumns = [measure] {
    const QImage image = measure->grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        if (qGray(image.pixel(x, y)) < 96) {
          if (first < 0) {
            first = x;
          }
          last = x;
        }
      }
    }
    return std::pair(first, last);
  };
  StatusStrip(f.state.panels)->SetMeasureText(FormatMeasureText(0));
  EXPECT_EQ(inkColumns().first, -1);
  // Setting the text as a Qt property must reach the same field text as the strip's own call
  // above.
  measure->setProperty("text", QString::fromLatin1(FormatMeasureText(7)));
  EXPECT_EQ(measure->Text(), "    7");
  const auto [first, last] = inkColumns();
  EXPECT_GE(first, 4 * f.state.panels.cellWidth);  // one digit, in the last of five places
  EXPECT_LT(last, 5 * f.state.panels.cellWidth);
}

TEST(StatusStripTest, FieldsAreLaidOutFromTheRightAndDroppedWhenTooNarrow) {
  PanelFixture f;
  StatusBar* strip = StatusStrip(f.state.panels);
  const int w = f.state.panels.cellWidth;
  const auto layout = [strip](int width) {
    SendCommand(strip, CMD_FIT_WIDTH, CommandArg(ClientWidth{static_cast<uint16_t>(width)}));
  };
  layout(600);
  // The strip keeps 8 pixels free at its right end, and the fields are placed leftwards from
  // there.
  const int right = 600 - 8;
  // The time field has a slot of 12 cells for 11 characters, with half a cell free on its right.
  // With 8-pixel cells it starts at 592 + 4 - 96 = 500 and ends at 588.
  EXPECT_EQ(strip->Field(ID_TIME_FIELD)->geometry(),
            QRect(right + w / 2 - 12 * w, (strip->height() - f.state.panels.cellHeight) / 2, 11 * w,
                  f.state.panels.cellHeight));
  // The next slot starts two pixels left of the time field's slot, so with 8-pixel cells the
  // measure field's right limit is 592 - 98 = 494.
  const int measureRight = right - (12 * w + 2);
  EXPECT_EQ(strip->Field(ID_MEASURE_FIELD)->x(), measureRight + w / 2 - 6 * w);
  EXPECT_EQ(strip->Field(ID_MEASURE_FIELD)->width(), 5 * w);
  for (uint16_t id : {ID_TIME_FIELD, ID_MEASURE_FIELD, ID_EMPTY_FIELD, ID_REST_FIELD}) {
    EXPECT_TRUE(strip->Field(id)->isVisible()) << id;
  }
  // Narrower and narrower: the rest field goes first, then the fields from the left.
  std::vector<int> shownCounts;
  // Steps of 4 pixels are fine enough to meet every count of shown fields; a coarser step could
  // jump over one and break the expected list.
  for (int width = 600; width > 0; width -= 4) {
    layout(width);
    int shown = 0;
    for (uint16_t id : {ID_TIME_FIELD, ID_MEASURE_FIELD, ID_EMPTY_FIELD, ID_REST_FIELD}) {
      CellTextField* field = strip->Field(id);
      shown += field->isVisible() ? 1 : 0;
      if (field->isVisible()) {
        // A field that would begin left of the 8-pixel margin or be narrower than two cells has to
        // be hidden, not squeezed.
        EXPECT_TRUE(field->x() >= 8 && field->width() >= 2 * w);
      }
    }
    // A count is noted only when it changes, so a field that came back at a smaller width would
    // add an entry and fail the final comparison.
    if (shownCounts.empty() || shownCounts.back() != shown) {
      shownCounts.push_back(shown);
    }
    // The rest field shows only while all four do, and the time field is the last to go.
    EXPECT_EQ(strip->Field(ID_REST_FIELD)->isVisible(), shown == 4) << width;
    EXPECT_EQ(strip->Field(ID_TIME_FIELD)->isVisible(), shown >= 1) << width;
  }
  EXPECT_EQ(shownCounts, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(TitleStripTest, TitleIsCutTrimmedAndDrawnInCells) {
  struct TitleCase {
    std::string title;
    std::string shown;
  };
  const std::string seventy(70, 'A');
  // Titles are cut at 64 characters and lose blanks and tabs at their end only. The last case is
  // exactly 60 + 3 + 1 = 64 long and ends in C, so its inner blanks and tab stay.
  const TitleCase cases[] = {
      {seventy, std::string(64, 'A')},
      {"Song  ", "Song"},
      {"Song\t\t", "Song"},
      {"   ", ""},
      {"", ""},
      {std::string(60, 'B') + "  \tC", std::string(60, 'B') + "  \tC"},
  };
  PanelFixture f;
  for (const TitleCase& c : cases) {
    SendCommand(TitleStrip(f.state.panels), CMD_SET_SONG_TEXT, CommandArg(c.title.c_str()));
    EXPECT_EQ(TitleStrip(f.state.panels)->Line()->Text().toStdString(), c.shown);
  }
  // A full-width character takes two cells: "\x82\xa0" is hiragana A.
  QImage image(200, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  // The return value is the number of cells used: 1 + 2 + 1 = 4. The literal is split before B
  // because B is a hex digit and would otherwise be read as part of the escape before it.
  EXPECT_EQ(DrawCellText(painter, f.state.panels, 0, 0,
                         "A\x82\xa0"
                         "B",
                         4, Qt::black),
            4);
  // Each of these single bytes is one character of one cell, unlike the two-byte one above.
  EXPECT_EQ(DrawCellText(painter, f.state.panels, 0, 0, "\xb1\xb2", 2, Qt::black),
            2);  // half-width kana
}

TEST(TitleStripTest, JapaneseTitleIsDrawnWithItsGlyphs) {
  PanelFixture f;
  // "\x89\xb9\x8a\x79" = two kanji; drawn, they put ink in both of their two-cell spans.
  SendCommand(TitleStrip(f.state.panels), CMD_SET_SONG_TEXT, CommandArg("\x89\xb9\x8a\x79"));
  const QImage image = TitleStrip(f.state.panels)->Line()->grab().toImage();
  // Looks at columns from left up to but not including right, and skips the two top and bottom
  // rows so that dark pixels there do not count as glyphs.
  const auto inkIn = [&image](int left, int right) {
    for (int x = left; x < right; ++x) {
      for (int y = 2; y < image.height() - 2; ++y) {
        if (qGray(image.pixel(x, y)) < 96) {
          return true;
        }
      }
    }
    return false;
  };
  const int w = f.state.panels.cellWidth;
  EXPECT_TRUE(inkIn(3, 3 + 2 * w));
  EXPECT_TRUE(inkIn(3 + 2 * w, 3 + 4 * w));
  // Starts two pixels past the second kanji, leaving room for a slight overhang. With 8-pixel
  // cells the glyph spans are 3 to 18 and 19 to 34, and columns 37 to 66 must be blank.
  EXPECT_FALSE(inkIn(3 + 4 * w + 2, 3 + 8 * w));
}

TEST(SongMemoTest, MemoIsDrawnAfterALoadAndClearedAfterAFailedOne) {
  PanelFixture f;
  // Twelve lines of 28 characters without terminators, the layout of a stored RCP memo; blanks
  // fill whatever is not copied in.
  std::array<char, 336> memo;
  memo.fill(' ');
  memcpy(memo.data(), "First line", 10);
  // 11 * 28 = 308 is the start of the twelfth and last line.
  memcpy(memo.data() + 11 * 28, "Last line", 9);
  bool closed = false;
  // The window gets its text through the callback, which points into the local array, so the array
  // has to outlive the window.
  SongMemo* window = CreateSongMemo(
      &f.main, f.state.panels, [&memo] { return static_cast<const char*>(memo.data()); },
      [&closed] { closed = true; });
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Taktor - Memo");
  EXPECT_EQ(window->size(),  // the client area
            QSize(28 * f.state.panels.cellWidth + 16, 12 * f.state.panels.cellHeight + 16));
  const auto inkInLine = [window, &f](int line) {
    const QImage image = window->grab().toImage();
    const QRect area = window->TextArea();
    for (int y = area.top() + line * f.state.panels.cellHeight;
         y < area.top() + (line + 1) * f.state.panels.cellHeight; ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (qGray(image.pixel(x, y)) < 96) {
          return true;
        }
      }
    }
    return false;
  };
  EXPECT_TRUE(inkInLine(0));
  EXPECT_FALSE(inkInLine(5));
  EXPECT_TRUE(inkInLine(11));
  // Argument 0 blanks the memo although the callback still supplies text; 1 draws it again.
  SendCommand(window, CMD_SET_SONG_TEXT, 0);
  EXPECT_FALSE(inkInLine(0));
  SendCommand(window, CMD_SET_SONG_TEXT, 1);
  EXPECT_TRUE(inkInLine(0));
  // The pointer must not be used after this; only the flag set by the close callback is checked.
  window->close();  // deletes itself
  QCoreApplication::processEvents();
  EXPECT_TRUE(closed);
}

TEST(SongMemoTest, OpensCentredOnTheMainWindowAndStaysOnTheScreen) {
  PanelFixture f;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // One place with room around it, one near the lower right corner and one up and left of the
  // screen, so that the window is pushed back from both sides.
  for (const QPoint at :
       {QPoint(300, 200), screen.bottomRight() - QPoint(40, 20), QPoint(-400, -300)}) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    f.main.move(at);
    SongMemo* window = CreateSongMemo(
        &f.main, f.state.panels, [] { return static_cast<const char*>(nullptr); }, nullptr);
    ASSERT_NE(window, nullptr);
    const QRect placed = window->frameGeometry();
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
    const QRect owner = f.main.frameGeometry();
    // Exact centring is required only where the window fits; at the other two places staying on
    // the screen comes first.
    if (at == QPoint(300, 200)) {
      EXPECT_EQ(placed.topLeft(), owner.topLeft() + QPoint((owner.width() - placed.width()) / 2,
                                                           (owner.height() - placed.height()) / 2));
    }
    delete window;
  }
}

// Lines of 30 characters (songs stored as RCP3.0) widen the window by two cells; at the right
// edge of the screen it moves left to stay on it, elsewhere it keeps its place.
TEST(SongMemoTest, WiderLinesWidenTheWindowOnTheScreen) {
  PanelFixture f;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QPoint at : {QPoint(300, 200), screen.bottomRight() - QPoint(40, 20)}) {
    f.main.move(at);
    SongMemo* window = CreateSongMemo(
        &f.main, f.state.panels, [] { return static_cast<const char*>(nullptr); }, nullptr);
    ASSERT_NE(window, nullptr);
    const QRect before = window->frameGeometry();
    // Going from 28 to 30 characters adds two cells of width and leaves the twelve lines of height
    // as they are.
    window->SetLineBytes(kRcp3MemoLineBytes);
    EXPECT_EQ(window->size(),
              QSize(30 * f.state.panels.cellWidth + 16, 12 * f.state.panels.cellHeight + 16));
    const QRect after = window->frameGeometry();
    EXPECT_TRUE(screen.contains(after)) << after.x() << "," << after.y();
    if (at == QPoint(300, 200)) {
      EXPECT_EQ(after.topLeft(), before.topLeft());
    } else {
      // The new right edge falls on the last column of the screen, so the window moved no further
      // than it had to.
      EXPECT_EQ(after.right(), screen.right()) << "moved left just enough";
    }
    EXPECT_EQ(after.top(), before.top());
    delete window;
  }
}

TEST(SongMemoTest, MadeBeforeTheMainWindowIsShownItOpensWithIt) {
  PanelState panels;
  // The font is loaded first because the window's size is reckoned in its cells; the matching call
  // with false ends the test.
  ASSERT_TRUE(LoadPanelFont(panels, true));
  RecordingMainWindow main(panels);
  SongMemo* window = CreateSongMemo(
      &main, panels, [] { return static_cast<const char*>(nullptr); }, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->isVisible());
  // Moved only after the memo window was made, so a position worked out at creation would fail the
  // centring check below.
  main.move(200, 150);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  EXPECT_TRUE(window->isVisible());
  const QRect owner = main.frameGeometry();
  const QRect placed = window->frameGeometry();
  EXPECT_EQ(placed.topLeft(), owner.topLeft() + QPoint((owner.width() - placed.width()) / 2,
                                                       (owner.height() - placed.height()) / 2));
  // Deleted while the font and the main window it was made with still exist.
  delete window;
  LoadPanelFont(panels, false);
}

}  // namespace
}  // namespace taktor::window
