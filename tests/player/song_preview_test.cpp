// The open dialog's preview: a song's title and memo from its header, by its signature, and
// nothing from files that are short, missing or not regular files.
#include "player/core/preview/song_preview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::player {
namespace {

using test::SongBuilder;
using test::TempFolder;

std::string Padded(const std::string& text, size_t size) {
  return text + std::string(size - text.size(), ' ');
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  test::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

SongBuilder Song(int tracks, const std::string& title) {
  SongBuilder song;
  song.TrackCount(tracks).Title(title).MemoLine(0, "first line").MemoLine(11, "last line");
  song.Track(tracks - 1).Channel(1).Events({test::Note(60, 48, 40, 100)});
  return song;
}

// Each form is told by its signature, whatever the file's name; the texts have the form's
// sizes, blank-padded as stored.
TEST(SongPreview, ReadsEachFormFromItsHeader) {
  const std::string longTitle(100, 'T');
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    SongFormat format;
    int tracks;
    std::string title;
    size_t lineSize;
  };
  const Case cases[] = {
      {"song.rcp", Song(18, "Eighteen").Build(), SongFormat::kRcp, 18, "Eighteen", 28},
      {"song.r36", Song(36, "Thirty-six").Build(), SongFormat::kRcp, 36, "Thirty-six", 28},
      {"song.g36", Song(36, longTitle).BuildRcp3(), SongFormat::kRcp3, 36, longTitle, 30},
      {"g18-named.rcp", Song(18, "Stored as G18").BuildRcp3(), SongFormat::kRcp3, 18,
       "Stored as G18", 30},
      {"no-extension", Song(36, "Bare").Build(), SongFormat::kRcp, 36, "Bare", 28},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder.File(c.name), c.bytes);
    const SongPreview p = PreviewFile(folder.File(c.name));
    EXPECT_EQ(p.kind, PreviewKind::kSong);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.trackCount, c.tracks);
    const size_t titleSize = c.format == SongFormat::kRcp3 ? 128 : 64;
    EXPECT_EQ(p.title, Padded(c.title, titleSize));
    ASSERT_EQ(p.memoLineSize, static_cast<int>(c.lineSize));
    ASSERT_EQ(p.memo.size(), 12 * c.lineSize);
    EXPECT_EQ(p.memo.substr(0, c.lineSize), Padded("first line", c.lineSize));
    EXPECT_EQ(p.memo.substr(11 * c.lineSize), Padded("last line", c.lineSize));
  }
}

// A file shorter than its form's header shows no texts (an RCP3.0 file is not taken for an RCP
// one because it is longer than 1414 bytes); a ".rcp" file without a known signature is read as
// an RCP header, as the dialog always did; any other file without one is no song.
TEST(SongPreview, ShortAndUnknownFiles) {
  std::vector<uint8_t> rcp = Song(18, "Short").Build();
  std::vector<uint8_t> rcp3 = Song(36, "Short").BuildRcp3();
  std::vector<uint8_t> unknown = rcp;
  unknown[0] = 'X';
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    PreviewKind kind;
    SongFormat format;
    std::string title;
  };
  const Case cases[] = {
      {"header-less-one.rcp",
       {rcp.begin(), rcp.begin() + 1413},
       PreviewKind::kSong,
       SongFormat::kRcp,
       ""},
      {"rcp3-in-2000.g36",
       {rcp3.begin(), rcp3.begin() + 2000},
       PreviewKind::kSong,
       SongFormat::kRcp3,
       ""},
      {"signature-only.rcp",
       {rcp.begin(), rcp.begin() + 32},
       PreviewKind::kSong,
       SongFormat::kRcp,
       ""},
      {"empty.rcp", {}, PreviewKind::kSong, SongFormat::kUnknown, ""},
      {"unknown.rcp", unknown, PreviewKind::kSong, SongFormat::kUnknown, Padded("Short", 64)},
      {"unknown.g36", unknown, PreviewKind::kNone, SongFormat::kUnknown, ""},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder.File(c.name), c.bytes);
    const SongPreview p = PreviewFile(folder.File(c.name));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.title, c.title);
    EXPECT_EQ(p.memo.empty(), c.title.empty());
    EXPECT_EQ(p.trackCount, 0) << "no header, or one that is not known";
  }
}

// A queue file gives its title and no memo; a missing file, a folder, a FIFO without a writer
// and a device give nothing, at once (a FIFO opened for reading would wait for a writer).
TEST(SongPreview, QueueFilesAndWhatCannotBeRead) {
  TempFolder folder;
  test::WriteText(folder.File("list.rcq"), "*Taktor:Evening list\r\nsong.rcp\r\n");
  const SongPreview queue = PreviewFile(folder.File("list.rcq"));
  EXPECT_EQ(queue.kind, PreviewKind::kQueue);
  EXPECT_EQ(queue.title, "Evening list");
  EXPECT_TRUE(queue.memo.empty());

  ASSERT_EQ(::mkfifo(folder.File("pipe.rcp").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(folder.File("pipe.rcq").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.File("folder.rcp").c_str(), 0700), 0);
  for (const std::string& path :
       {folder.File("missing.rcp"), folder.File("pipe.rcp"), folder.File("pipe.rcq"),
        folder.File("folder.rcp"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const SongPreview p = PreviewFile(path);
    EXPECT_EQ(p.kind, PreviewKind::kNone);
    EXPECT_TRUE(p.title.empty());
    EXPECT_TRUE(p.memo.empty());
  }
}

}  // namespace
}  // namespace taktor::player
