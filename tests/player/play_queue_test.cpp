// The play queue: what the command line and drops add, and how the cursor moves.
#include "player/core/queue/play_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/core/player_strings.h"
#include "tests/player/config_dir_fixture.h"

namespace taktor::player {
namespace {

using Paths = std::vector<std::string>;

class PlayQueueTest : public testing::ConfigDirTest {
 protected:
  void TearDown() override {
    // Released here for every test, including those that stop early at a failed ASSERT.
    QueueFree(queue_);
    ConfigDirTest::TearDown();
  }

  // Writes a queue file from its lines, ended as `eol`; returns its path.
  std::string QueueFile(const std::string& name, const Paths& lines,
                        const std::string& eol = "\r\n") {
    std::string text;
    for (const std::string& line : lines) {
      text += line + eol;
    }
    return WriteText(name, text);
  }

  // The queue's block must hold exactly the table and the records, in order.
  void ExpectConsistentLayout() {
    // Each entry takes two bytes in the table, and its record is a status byte, the path and a
    // terminator. An entry "a.rcp" therefore adds 2 + 1 + 5 + 1 = 9 bytes.
    size_t bytes = 2 * size_t{queue_.entryCount};
    for (uint16_t i = 0; i < queue_.entryCount; ++i) {
      const char* path = QueueEntry(queue_, i);
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(path[-1], 0) << "status byte of entry " << i;
      bytes += std::strlen(path) + 2;
    }
    EXPECT_EQ(queue_.queueSize, bytes);
  }

  // Returns a copy, because the path lies in the take buffer of the queue, which the next move
  // reuses.
  std::string Take(bool autoRepeat = false) {
    const char* path = QueueTakeNext(queue_, autoRepeat);
    return path ? path : "<none>";
  }

  PlayQueue queue_;
};

TEST_F(PlayQueueTest, CommandLineExpandsQueueFilesAndSkipsWhatIsNoSong) {
  // Below the marker, a line starting with "*" is a comment even if it ends like a song. The blank
  // after "trailing.rcp" belongs to the line and spoils its extension. A queue file named inside
  // another is not expanded.
  const std::string list = QueueFile("b.rcq", {
                                                  "*Taktor:Three songs",
                                                  "one.rcp",
                                                  "*comment.rcp",
                                                  "readme.txt",
                                                  "",
                                                  "two.RCP",
                                                  "trailing.rcp ",
                                                  "inner.rcq",
                                                  "sub/three.rcp",
                                                  "wide.g36",
                                              });
  // Songs are also stored as ".r36" (36-track RCP), ".g36" and ".g18" (RCP3.0).
  const std::string commandLine = "a.rcp\t " + list +
                                  "  notes.txt song.rcp2 dir.x\\song dir.x/song b.R36 c.G18 d.g36 "
                                  "e.g3 f.mid";
  // The extension must match as a whole, so ".rcp2" and ".g3" are no songs. In "dir.x/song" and
  // "dir.x\song" the dot belongs to the folder, which leaves the name without an extension.
  ASSERT_EQ(QueueAddArguments(queue_, commandLine), QueueResult::kAdded);
  EXPECT_EQ(QueueEntries(queue_), (Paths{"a.rcp", "one.rcp", "two.RCP", "sub/three.rcp", "wide.g36",
                                         "b.R36", "c.G18", "d.g36"}));
  EXPECT_EQ(queue_.nextIndex, 0);
  ExpectConsistentLayout();
}

TEST_F(PlayQueueTest, PathsKeepTheirCaseAndExtensionsMatchWithoutRegardToCase) {
  ASSERT_EQ(QueueAddArguments(queue_, "Songs/A.RCP b.Rcp"), QueueResult::kAdded);
  EXPECT_EQ(QueueEntries(queue_), (Paths{"Songs/A.RCP", "b.Rcp"}));
}

TEST_F(PlayQueueTest, QueueFileMarkerIsComparedWithoutCaseAndMustBeComplete) {
  // The marker is "*Taktor:" with its colon, so "*Taktor" alone does not count, and a file without
  // it adds nothing. The missing file is passed over as well, without spoiling the rest of the
  // command line. This list also ends its lines with a bare newline.
  const std::string lower = QueueFile("lower.rcq", {"*taktor:My list", "x.rcp"}, "\n");
  const std::string partial = QueueFile("partial.rcq", {"*Taktor", "y.rcp"});
  const std::string none = QueueFile("none.rcq", {"z.rcp"});
  ASSERT_EQ(QueueAddArguments(queue_, lower + " " + partial + " " + none + " missing.rcq"),
            QueueResult::kAdded);
  EXPECT_EQ(QueueEntries(queue_), (Paths{"x.rcp"}));
}

TEST_F(PlayQueueTest, OverlongTokensAndLinesDoNotOverrun) {
  const std::string longName = std::string(300, 'l') + ".rcp";
  // A line longer than 259 characters is read as pieces: the tail piece stands on its own.
  const std::string list =
      QueueFile("long.rcq", {"*Taktor:", std::string(259, 'p') + "tail.rcp", "after.rcp"});
  // The token of 304 characters is dropped whole instead of being cut. In the list, the first 259
  // characters form a piece without a song extension, which is dropped, and the remaining
  // "tail.rcp" is accepted.
  ASSERT_EQ(QueueAddArguments(queue_, longName + " ok.rcp " + list), QueueResult::kAdded);
  EXPECT_EQ(QueueEntries(queue_), (Paths{"ok.rcp", "tail.rcp", "after.rcp"}));

  const std::string longest = std::string(255, 'm') + ".rcp";  // 259 characters still fit
  ASSERT_EQ(QueueAddArguments(queue_, longest), QueueResult::kAdded);
  EXPECT_EQ(QueueEntries(queue_).back(), longest);
  // Neither addition moved the cursor, so the first move still hands out the first entry.
  EXPECT_STREQ(QueueSkip(queue_), "ok.rcp");
  ExpectConsistentLayout();
}

TEST_F(PlayQueueTest, SeparatedNamesMayHoldBlanks) {
  const std::string list = QueueFile("my list.rcq", {"*Taktor:", "in list.rcp"});
  // Each name arrives as its own element and is not split at blanks, unlike the single string
  // given to QueueAddArguments.
  ASSERT_EQ(QueueAddFiles(queue_, {"My Song.rcp", list, "notes.txt"}), QueueResult::kAdded);
  EXPECT_EQ(QueueEntries(queue_), (Paths{"My Song.rcp", "in list.rcp"}));
}

TEST_F(PlayQueueTest, NothingToAddLeavesTheQueueUnchanged) {
  EXPECT_EQ(QueueAddArguments(queue_, ""), QueueResult::kNothingToAdd);
  EXPECT_EQ(QueueAddArguments(queue_, " \t readme.txt"), QueueResult::kNothingToAdd);
  // No block is allocated when there is nothing to store.
  EXPECT_EQ(queue_.queueBlock, nullptr);
  EXPECT_EQ(Take(), "<none>");
}

TEST_F(PlayQueueTest, CursorRulesForTakeSkipAndPrevious) {
  // Operations: T = take next, R = take next with auto repeat, S = skip, P = previous.
  struct Case {
    const char* ops;
    Paths expected;
    uint16_t nextIndex;
  };
  // nextIndex is the entry the next take hands out, so the song playing is the one before it. The
  // results of P fit (nextIndex + count - 2) modulo count: with three songs, 1 gives 2, which is
  // "c", and 0 gives 1, which is "b". After each move nextIndex is one past the entry handed out,
  // while a take refused at the end leaves it at 3.
  const Case cases[] = {
      {"TTTT", {"a", "b", "c", "<none>"}, 3},  // the end stays the end without repeat
      {"TTTTT", {"a", "b", "c", "<none>", "<none>"}, 3},
      {"TTTR", {"a", "b", "c", "a"}, 1},  // auto repeat wraps
      {"TTTS", {"a", "b", "c", "a"}, 1},  // skip wraps whatever repeat says
      {"SS", {"a", "b"}, 2},
      {"TP", {"a", "c"}, 3},        // rewind in the first song: the last one
      {"TTP", {"a", "b", "a"}, 1},  // rewind in the second: the first
      {"TTTP", {"a", "b", "c", "b"}, 2},
      {"P", {"b"}, 2},  // nothing taken yet
      {"TTTTP", {"a", "b", "c", "<none>", "b"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    QueueFree(queue_);
    // QueueReplace stores the names as given, so these need no song extension.
    ASSERT_EQ(QueueReplace(queue_, {"a", "b", "c"}), QueueResult::kAdded);
    Paths got;
    for (const char* op = c.ops; *op != '\0'; ++op) {
      const char* path = nullptr;
      switch (*op) {
        case 'T':
          path = QueueTakeNext(queue_, false);
          break;
        case 'R':
          path = QueueTakeNext(queue_, true);
          break;
        case 'S':
          path = QueueSkip(queue_);
          break;
        case 'P':
          path = QueuePrevious(queue_);
          break;
      }
      if (path != nullptr) {
        // Compares addresses and not text. The next move overwrites the buffer, which is why the
        // path is copied into got at once.
        EXPECT_EQ(path, queue_.takeBuffer) << "paths are handed out in the take buffer";
      }
      got.push_back(path ? path : "<none>");
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(queue_.nextIndex, c.nextIndex);
  }
}

TEST_F(PlayQueueTest, EmptyQueueGivesNothingToEveryMove) {
  // Repeat has no first song to wrap to here, and the same holds for skip and previous, so an
  // empty queue has to be handled before any wrapping.
  EXPECT_EQ(QueueTakeNext(queue_, true), nullptr);
  EXPECT_EQ(QueueSkip(queue_), nullptr);
  EXPECT_EQ(QueuePrevious(queue_), nullptr);
  EXPECT_EQ(queue_.nextIndex, 0);
}

TEST_F(PlayQueueTest, AdditionsGoBehindThePendingSongsAndKeepTheCursor) {
  ASSERT_EQ(QueueAddArguments(queue_, "1.rcp 2.rcp 3.rcp 4.rcp 5.rcp"), QueueResult::kAdded);
  Take();
  Take();
  Take();  // the third plays
  // Three songs are taken, so nextIndex is 3. The new songs go to the end as entries 5 and 6, and
  // the next take still gives "4.rcp".
  const DropFollowUp drop = QueueAddDroppedFiles(queue_, {"6.rcp", "7.rcp"}, /*songLoaded=*/true,
                                                 /*playAfterDrop=*/true, /*autoRepeat=*/false);
  EXPECT_EQ(drop.result, QueueResult::kAdded);
  EXPECT_EQ(drop.loadPath, nullptr) << "a song is loaded: nothing new is loaded";
  // Asking to play does not depend on loading: it is set although no path is returned.
  EXPECT_TRUE(drop.play);
  EXPECT_EQ(Take(), "4.rcp");
  EXPECT_EQ(QueueEntries(queue_).size(), 7u);
  ExpectConsistentLayout();
}

TEST_F(PlayQueueTest, DropIntoAnIdlePlayerLoadsTheFirstDroppedSong) {
  const std::string notAList = QueueFile("plain.rcq", {"first line", "x.rcp"});
  struct Case {
    Paths before;  // the queue before the drop, all of it already taken
    Paths names;
    bool playAfterDrop;
    QueueResult result;
    const char* load;
    bool play;
  };
  const Case cases[] = {
      {{}, {"d1.rcp", "d2.rcp"}, true, QueueResult::kAdded, "d1.rcp", true},
      {{}, {"d1.rcp"}, false, QueueResult::kAdded, "d1.rcp", false},
      {{}, {notAList}, true, QueueResult::kNothingToAdd, nullptr, false},
      {{"q1.rcp"}, {"d1.rcp"}, true, QueueResult::kAdded, "d1.rcp", true},
      // A drop that adds no song starts nothing, even with songs in the queue.
      {{"q1.rcp"}, {"readme.txt"}, true, QueueResult::kNothingToAdd, nullptr, false},
      {{"q1.rcp"}, {notAList}, true, QueueResult::kNothingToAdd, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    QueueFree(queue_);
    if (!c.before.empty()) {
      ASSERT_EQ(QueueReplace(queue_, c.before), QueueResult::kAdded);
      // Takes until the queue is used up, which leaves the cursor at its end. The first song
      // dropped then lands exactly where the cursor stands.
      while (QueueTakeNext(queue_, false) != nullptr) {
      }
    }
    const DropFollowUp drop = QueueAddDroppedFiles(queue_, c.names, false, c.playAfterDrop, false);
    EXPECT_EQ(drop.result, c.result);
    EXPECT_EQ(drop.loadPath ? std::string(drop.loadPath) : "<none>",
              c.load ? std::string(c.load) : "<none>");
    EXPECT_EQ(drop.play, c.play);
  }
}

TEST_F(PlayQueueTest, ReplaceResetsTheCursorAndAnEmptyListKeepsTheQueue) {
  ASSERT_EQ(QueueAddArguments(queue_, "a.rcp b.rcp"), QueueResult::kAdded);
  Take();
  // An empty list is turned down before anything is discarded, so the entries and the cursor both
  // survive.
  EXPECT_EQ(QueueReplace(queue_, {}), QueueResult::kNothingToAdd);
  EXPECT_EQ(QueueEntries(queue_), (Paths{"a.rcp", "b.rcp"}));
  EXPECT_EQ(queue_.nextIndex, 1);

  ASSERT_EQ(QueueReplace(queue_, {"x.rcp", "y.rcp", "z.rcp"}), QueueResult::kAdded);
  // The cursor stood at 1 from the old queue and would skip "x.rcp" if it were kept.
  EXPECT_EQ(queue_.nextIndex, 0);
  EXPECT_EQ(Take(), "x.rcp");
  ExpectConsistentLayout();
}

TEST_F(PlayQueueTest, QueueNeverOutgrowsSixtyFiveThousandBytes) {
  // 257 entries of 251 characters take 257 * (2 + 251 + 2) = 65,535 bytes: exactly the limit.
  Paths full;
  // The number keeps the names distinct and the padding brings each to 251 characters: "0.rcp"
  // gets 246 letters and "256.rcp" gets 244.
  for (int i = 0; i < 257; ++i) {
    std::string name = std::to_string(i) + ".rcp";
    full.push_back(std::string(251 - name.size(), 'q') + name);
  }
  ASSERT_EQ(QueueReplace(queue_, full), QueueResult::kAdded);
  EXPECT_EQ(queue_.queueSize, 65535);
  ExpectConsistentLayout();
  Take();

  // This entry needs 2 + 5 + 2 = 9 bytes more, which would make 65,544.
  const QueueResult more = QueueAddArguments(queue_, "x.rcp");
  EXPECT_EQ(more, QueueResult::kTooLarge);
  EXPECT_STREQ(QueueResultMessage(more), kMsgAllocating);
  EXPECT_EQ(QueueEntries(queue_), full) << "a refused addition keeps the queue";
  EXPECT_EQ(queue_.nextIndex, 1);

  // No song is loaded and playing is asked for, so an accepted drop would load its first song.
  // Songs are still waiting in the queue, yet the refused drop does not fall back on them.
  const DropFollowUp drop = QueueAddDroppedFiles(queue_, {"y.rcp"}, /*songLoaded=*/false,
                                                 /*playAfterDrop=*/true, false);
  EXPECT_EQ(drop.result, QueueResult::kTooLarge);
  EXPECT_EQ(drop.loadPath, nullptr) << "a refused drop loads nothing";
  EXPECT_FALSE(drop.play);
  EXPECT_EQ(queue_.nextIndex, 1);

  full.push_back("x.rcp");
  // Unlike a refused addition, this one costs the old entries: the queue is empty afterwards, not
  // restored.
  EXPECT_EQ(QueueReplace(queue_, full), QueueResult::kTooLarge);
  EXPECT_EQ(queue_.entryCount, 0) << "a refused replacement leaves the queue empty";
  EXPECT_EQ(QueueResultMessage(QueueResult::kAdded), nullptr);
}

TEST_F(PlayQueueTest, FreeEmptiesTheQueue) {
  ASSERT_EQ(QueueAddArguments(queue_, "a.rcp"), QueueResult::kAdded);
  // TearDown frees the queue once more, so QueueFree must leave it in a state that can be freed
  // again.
  QueueFree(queue_);
  EXPECT_EQ(queue_.queueBlock, nullptr);
  EXPECT_EQ(queue_.entryCount, 0);
  // Even with repeat on, nothing of the old list comes back.
  EXPECT_EQ(Take(true), "<none>");
}

}  // namespace
}  // namespace taktor::player
