// Songs stored as RCP3.0 in the main window: the title strip holds their whole title, the memo
// window their 30-character lines, and an RCP song after one looks as it did before it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <fstream>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/song_memo.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/title_bar.h"
#include "player/window/shell/main_window.h"
#include "tests/window/engine_window_fixture.h"

namespace taktor::window::testing {
namespace {

// Starts the real main window on an RCP song, loads an RCP3.0 song over it, then loads the first
// one again. Songs are built in memory, written to files by Write and opened through the load
// command by Load. MemoInk checks the memo by its pixels, so the test sees what is drawn. Sizes
// and pictures taken under the first song are the reference for the last load, so the order of the
// three loads matters.
class StoredFormsTest : public EngineWindowTest {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = PathOf(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when its path is returned. Binary mode keeps bytes equal to a newline from being
    // translated.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void Load(const std::string& path) {
    SendCommand(shell_->Window(), CMD_LOAD_SONG, CommandArg(path.c_str()));
    // Runs the events already posted, so that the checks after a load see their effects too.
    QCoreApplication::processEvents();
  }
};

// Whether line `line` of the memo has ink in character column `column`.
bool MemoInk(const PanelState& panels, SongMemo* memo, int line, int column) {
  const QImage image = memo->grab().toImage();
  const QRect area = memo->TextArea();
  const int top = area.top() + line * panels.cellHeight;
  const int left = area.left() + column * panels.cellWidth;
  for (int y = top; y < top + panels.cellHeight; ++y) {
    // QRect::right() is the last column inside the area, hence the inclusive test; it stops a cell
    // at the edge from being read beyond the text.
    for (int x = left; x < left + panels.cellWidth && x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 96) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(StoredFormsTest, TitleAndMemoTakeTheSizesOfTheSongsForm) {
  Settings(false, false);
  // Appending keeps what the file already holds, and the stream closes here, before Start runs.
  std::ofstream(PathOf("Taktor.ini"), std::ios::app) << "[Display]\nSwitches=0xC007\n";
  test::SongBuilder rcp;
  // Both texts fill their RCP fields: 64 characters of title and 28 of a memo line.
  rcp.Title(std::string(64, 'R')).MemoLine(0, std::string(28, 'M'));
  rcp.Track(0).Channel(0).Events({test::Note(60, 48, 40, 100)});
  const std::string rcpPath = Write("eighteen.rcp", rcp.Build());
  // 100 characters of title, blank-padded to 128 as stored; memo lines of 30.
  const std::string longTitle = "Nocturne " + std::string(91, 'N');
  test::SongBuilder rcp3;
  rcp3.TrackCount(36).Title(longTitle).MemoLine(0, std::string(30, 'W')).TimeSignature(3, 4);
  rcp3.Key(0x0B);
  rcp3.Track(35).Channel(1).Events({test::Note(62, 48, 40, 100)});
  const std::string rcp3Path = Write("thirty-six.g36", rcp3.BuildRcp3());

  Start({rcpPath});
  MainWindow* window = shell_->Window();
  auto* memo = qobject_cast<SongMemo*>(window->SongMemoWindow());
  ASSERT_NE(memo, nullptr);
  const int cell = State().panels.cellWidth;
  ASSERT_EQ(TitleStrip(State().panels)->Line()->Text().toStdString(), std::string(64, 'R'));
  // One cell more than the title has characters: 65 for 64 here, 101 for 100 below.
  EXPECT_EQ(TitleStrip(State().panels)->Line()->width(), 65 * cell);
  EXPECT_EQ(memo->size(), QSize(28 * cell + 16, 12 * State().panels.cellHeight + 16));
  EXPECT_TRUE(MemoInk(State().panels, memo, 0, 27));
  // The strips (the toolbar shows whether a song plays: the first one started by itself).
  const QImage rcpTitle = TitleStrip(State().panels)->grab().toImage();
  const QImage rcpStatus = StatusStrip(State().panels)->grab().toImage();
  const QImage rcpMemo = memo->grab().toImage();
  const int rcpWidth = window->width();
  // The widening expected below holds only for a window that starts at its widest, so the test
  // stops here otherwise.
  ASSERT_EQ(rcpWidth, State().panels.panelsMaxWidth) << "placed at its widest";

  Load(rcp3Path);
  EXPECT_EQ(TitleStrip(State().panels)->Line()->Text().toStdString(), longTitle)
      << "trailing blanks go";
  EXPECT_EQ(TitleStrip(State().panels)->Line()->width(), 101 * cell);
  EXPECT_EQ(State().panels.panelsMaxWidth, 101 * cell + 16);
  const QRect screen = window->screen()->availableGeometry();
  const int frame = window->frameGeometry().width() - window->width();
  // On a screen too narrow for 101 cells, the window with its frame ends at the screen's width.
  EXPECT_EQ(window->width(), std::min(101 * cell + 16, screen.width() - frame))
      << "a window at its widest widens with the title";
  EXPECT_EQ(TitleStrip(State().panels)->toolTip().toStdString(),
            longTitle + "\nRCP3.0, 36 tracks, 3/4, Eb major");
  EXPECT_EQ(memo->LineBytes(), 30);
  EXPECT_EQ(memo->size(), QSize(30 * cell + 16, 12 * State().panels.cellHeight + 16));
  EXPECT_TRUE(MemoInk(State().panels, memo, 0, 29)) << "the thirtieth character is drawn";
  // Were lines still cut at 28 bytes, the last two W's would land in columns 0 and 1 of this line.
  EXPECT_FALSE(MemoInk(State().panels, memo, 1, 0)) << "the second line starts at byte 30, blank";

  Load(rcpPath);
  // Loading the shorter form must also undo the widening.
  EXPECT_EQ(window->width(), rcpWidth);
  EXPECT_EQ(TitleStrip(State().panels)->toolTip().toStdString(),
            std::string(64, 'R') + "\nRCP, 18 tracks, 4/4, C major");
  EXPECT_EQ(TitleStrip(State().panels)->grab().toImage(), rcpTitle)
      << "the RCP song looks as it did";
  EXPECT_EQ(StatusStrip(State().panels)->grab().toImage(), rcpStatus);
  EXPECT_EQ(memo->grab().toImage(), rcpMemo);
}

}  // namespace
}  // namespace taktor::window::testing
