// `taktor-cli info`: the header's texts decoded, the song values and one line per track, and
// one clear line for every file the engine refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Each test builds a song with SongBuilder, writes it to a file, runs `taktor-cli info` on it
// through RunCli and searches the printed text for pieces, so the blanks inside the expected
// strings are checked too. Env gives every run a TAKTOR_CONFIG_DIR folder named for the test,
// which keeps the user's own settings out of the result. TrackLine cuts one track's line out of
// the output, so that a match cannot come from another track.
EnvList Env(const std::string& name) {
  return {{"TAKTOR_CONFIG_DIR", FreshFolder(name)}};
}

// The line of track `t` (1-based, as printed).
std::string TrackLine(const std::string& out, int t) {
  // The number is padded to two places: 1 gives "track  1:" and 12 gives "track 12:". The colon
  // matters as well, since the line of empty tracks can end in "track 18" and must not be taken
  // for that track's own line.
  std::string key = "track " + std::string(t < 10 ? " " : "") + std::to_string(t) + ":";
  size_t at = out.find(key);
  // An empty result means that the track has no line; EmptyTracksAreListedTogether relies on this.
  if (at == std::string::npos) {
    return "";
  }
  // Without a line break after it, the count becomes huge and substr stops at the end of the text.
  return out.substr(at, out.find('\n', at) - at);
}

TEST(CliInfo, DecodesShiftJisTitleAndMemoAndShowsSongValues) {
  SongBuilder song;
  // 日本の曲 and テスト in Shift-JIS.
  song.Title("\x93\xFA\x96\x7B\x82\xCC\x8B\xC8 No.1");
  // A hex escape takes in every hex digit that follows, so the blank before "memo" also ends \x67.
  song.MemoLine(0, "\x83\x65\x83\x58\x83\x67 memo");
  song.MemoLine(1, "second line");
  song.Timebase(96).Tempo(135).PlayBias(3);
  song.Track(0).Channel(0).Events({Note(60, 48, 40, 100), Note(62, 48, 40, 100)});
  std::string path = song.WriteTemp("japanese-title");

  CliRun run = RunCli({"info", path}, Env("info-title"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("title:     日本の曲 No.1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("memo:      テスト memo\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("memo:      second line\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("timebase:  96\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tempo:     135\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("play bias: 3\n"), std::string::npos) << run.out;
  // The blank before the 2 keeps a count such as 12 from matching.
  EXPECT_NE(TrackLine(run.out, 1).find(" 2 events"), std::string::npos) << TrackLine(run.out, 1);
}

TEST(CliInfo, DescribesEachTrackFromItsHeader) {
  struct Case {
    int track;
    uint8_t channel, key;
    int8_t stepShift;
    bool muted;
    int notes;
    std::string comment;  // Shift-JIS bytes
    std::vector<std::string> expected;
  };
  // Channel bytes count from 0 with 16 to a port: 0x13 is 19, and 19 - 16 = 3 is printed as B 4,
  // while 0xFF is off. A key byte of 0x7F is a negative shift in seven bits, 127 - 128 = -1, and
  // 0x85 is expected as no shift at all.
  const std::vector<Case> cases = {
      {0,
       0x00,
       0x00,
       0,
       false,
       1,
       "Piano",
       {"channel A  1", "key shift 0 ", "step shift    0", " 1 events  Piano"}},
      {1,
       0x13,
       0x85,
       4,
       false,
       3,
       "\x83\x78\x81\x5B\x83\x58",  // ベース
       {"channel B  4", "key shift none", "step shift    4", " 3 events  ベース"}},
      {2, 0xFF, 0x7F, -2, false, 1, "", {"channel off", "key shift -1", "step shift   -2"}},
      {3, 0x09, 0x0C, 0, true, 2, "", {"channel A 10", "key shift 12", "muted", " 2 events"}},
  };
  SongBuilder song;
  for (const Case& c : cases) {
    // Parentheses, not braces: this makes c.notes copies of one note.
    std::vector<Event> events(c.notes, Note(60, 10, 5, 90));
    song.Track(c.track).Channel(c.channel).Key(c.key).StepShift(c.stepShift).Events(events);
    // Asking for the same track again goes on with it; the channel, key and notes set above stay.
    song.Track(c.track).Comment(c.comment);
    if (c.muted) {
      song.Track(c.track).Muted();
    }
  }
  std::string path = song.WriteTemp("track-lines");
  CliRun run = RunCli({"info", path}, Env("info-tracks"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const Case& c : cases) {
    std::string line = TrackLine(run.out, c.track + 1);
    for (const std::string& text : c.expected) {
      EXPECT_NE(line.find(text), std::string::npos) << "track " << c.track + 1 << ": " << line;
    }
    // Checked both ways: a track that is not muted must not carry the word.
    EXPECT_EQ(line.find("muted") != std::string::npos, c.muted) << line;
    const std::string end = c.muted ? " events  muted" : " events";
    // Without a comment the line has to end right after the count or the muted mark, with no
    // trailing blanks.
    if (c.comment.empty()) {
      EXPECT_EQ(line.substr(line.size() - end.size()), end) << "nothing more: " << line;
    }
  }
}

// A song uses a few of its 18 tracks: the empty ones (even with a comment or a channel set)
// are named on one line instead of one line each.
TEST(CliInfo, EmptyTracksAreListedTogether) {
  struct Case {
    std::vector<int> used;  // 0-based tracks with a note
    std::string emptyLine;
  };
  // The used tracks count from 0 and the printed ones from 1: {1, 3, 4, 17} are tracks 2, 4, 5 and
  // 18, which leaves 1, 3 and 6-17. A lone empty track is "track", not "tracks".
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4}, "  empty:     tracks 6-18\n"},
      {{1, 3, 4, 17}, "  empty:     tracks 1, 3, 6-17\n"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "  empty:     track 18\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emptyLine);
    SongBuilder song;
    for (int t : c.used) {
      song.Track(t).Events({Note(60, 10, 5, 90)});
    }
    // In the first and last cases track 18 has no notes, so its comment and channel must not earn
    // it a line. In the second it has a note and is printed.
    song.Track(17).Comment("unused").Channel(0x12);
    CliRun run = RunCli({"info", song.WriteTemp("empty-tracks")}, Env("info-empty"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.emptyLine), std::string::npos) << run.out;
    for (int t = 0; t < 18; ++t) {
      const bool used = std::find(c.used.begin(), c.used.end(), t) != c.used.end();
      EXPECT_EQ(TrackLine(run.out, t + 1).empty(), !used) << "track " << t + 1;
    }
  }
}

// Titles of old songs may colour themselves with escape sequences; printed as they stand they
// would change the user's terminal.
TEST(CliInfo, TextsReachTheTerminalWithoutControlCharacters) {
  SongBuilder song;
  // Each escape sequence must go as a whole: dropping only the escape character would leave
  // "[33mGold". The bell vanishes too, while the tab in the memo below becomes one blank.
  song.Title("\x1b[33mGold\x1b[0m Song\x07");
  song.MemoLine(0, "tab\there\x1b[2J");
  song.Track(0).Events({Note(60, 10, 5, 90)}).Comment("\x1b[1mloud");
  CliRun run = RunCli({"info", song.WriteTemp("escapes")}, Env("info-escapes"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("title:     Gold Song\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("memo:      tab here\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" events  loud\n"), std::string::npos) << run.out;
  for (char c : run.out) {
    // The cast is needed where char is signed: bytes of UTF-8 text from 0x80 up would otherwise be
    // negative and fail. int{c} prints the byte's number instead of sending it to the terminal.
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int{c};
  }
}

TEST(CliInfo, RefusedFilesGetOneLineEachAndTheOthersStillShow) {
  SongBuilder good;
  good.Title("Good Song");
  good.Track(0).Events({Note(60, 48, 40, 100)});
  std::vector<uint8_t> goodBytes = good.Build();

  SongBuilder badTrack;
  badTrack.Track(3).Events({Note(60, 48, 40, 100)}).SizeWord(50);  // not a multiple of 4
  // The cut takes only the last 30 bytes, so the start still names the format and the reason must
  // be "truncated", not "not an RCP song file".
  std::vector<uint8_t> truncated(goodBytes.begin(), goodBytes.end() - 30);
  std::vector<uint8_t> notRcp = goodBytes;
  notRcp[0] = 'X';

  struct Refused {
    std::string path;
    std::string reason;
  };
  const std::vector<Refused> refused = {
      {WriteTempFile("not-rcp.rcp", notRcp), "not an RCP song file"},
      {WriteTempFile("truncated.rcp", truncated), "truncated"},
      {badTrack.WriteTemp("bad-track"), "bad track"},
      {FreshFolder("info-missing") + "/missing.rcp", "cannot open"},
  };
  std::string goodPath = WriteTempFile("good.rcp", goodBytes);

  // The good song stands between the refused ones, which shows that a refusal does not stop the
  // files after it.
  std::vector<std::string> args = {"info",   refused[0].path, refused[1].path,
                                   goodPath, refused[2].path, refused[3].path};
  CliRun run = RunCli(args, Env("info-refused"));
  // One refused file is enough for a failing exit status, even though a song was shown.
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("title:     Good Song"), std::string::npos) << run.out;
  for (const Refused& r : refused) {
    std::string expected = r.path + ": refused: " + r.reason;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  }
  // Refusals belong on standard error alone.
  EXPECT_EQ(run.out.find("refused"), std::string::npos) << run.out;
}

// Both stored forms name themselves and their track count, and every track of a 36-track song
// is described: the second half as much as the first.
TEST(CliInfo, NamesTheFormAndDescribesAllThirtySixTracks) {
  SongBuilder song;
  song.TrackCount(36).Title("Wide").Timebase(480).TimeSignature(6, 8).Key(0x1B);
  // The first track, the first of the second half and the last. Channels wrap at 32: 18 is B 3,
  // and 35 % 32 = 3 is A 4.
  for (int t : {0, 18, 35}) {
    song.Track(t).Channel(static_cast<uint8_t>(t % 32)).Events({Note(60, 10, 5, 90)});
  }
  song.Track(35).Comment("Last");
  struct Case {
    std::string path, format;
  };
  // One song written in both forms, so only the format line may differ.
  const Case cases[] = {{song.WriteTemp("info-36"), "format:    RCP, 36 tracks\n"},
                        {song.WriteTempRcp3("info-36"), "format:    RCP3.0, 36 tracks\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CliRun run = RunCli({"info", c.path}, Env("info-36"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.format), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("timebase:  480\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("time sig:  6/8\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key:       C minor\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  empty:     tracks 2-18, 20-35\n"), std::string::npos) << run.out;
    EXPECT_NE(TrackLine(run.out, 19).find("channel B  3"), std::string::npos) << run.out;
    EXPECT_NE(TrackLine(run.out, 36).find("channel A  4"), std::string::npos) << run.out;
    EXPECT_NE(TrackLine(run.out, 36).find("Last"), std::string::npos) << run.out;
  }
}

// A stored time signature that cannot be meant is shown as the one the bar and the export use.
TEST(CliInfo, ShowsTheTimeSignatureThatIsUsed) {
  // A unit of 6 is no power of two, which a standard MIDI file needs, so 5/6 falls back to 4/4 and
  // the stored value is shown beside it. For 3/4 the line break follows at once: nothing is added
  // when the stored value is used.
  const struct {
    uint8_t beats, unit;
    const char* line;
  } cases[] = {{3, 4, "time sig:  3/4\n"},
               {0, 0, "time sig:  4/4 (stored: 0/0)\n"},
               {5, 6, "time sig:  4/4 (stored: 5/6)\n"}};
  for (const auto& c : cases) {
    SongBuilder song;
    song.TimeSignature(c.beats, c.unit);
    song.Track(0).Events({Note(60, 10, 5, 90)});
    CliRun run = RunCli({"info", song.WriteTemp("info-sig")}, Env("info-sig"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
  }
}

// A queue file stands for its songs, found beside it, as it does for play.
TEST(CliInfo, AQueueFileStandsForItsSongs) {
  const std::string folder = FreshFolder("info-queue");
  SongBuilder first;
  first.Title("First").Track(0).Events({Note(60, 10, 5, 90)});
  SongBuilder second;
  second.Title("Second").Track(0).Events({Note(62, 10, 5, 90)});
  WriteFileAt(folder + "/first.rcp", first.Build());
  WriteFileAt(folder + "/second.rcp", second.Build());
  // The temporary stream is closed at the end of this statement, so the list is complete on disk
  // before the program reads it. The songs are named without a folder.
  std::ofstream(folder + "/list.rcq") << "*Taktor:Both\r\nfirst.rcp\r\nsecond.rcp\r\n";
  CliRun run = RunCli({"info", folder + "/list.rcq"}, Env("info-queue-config"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const size_t a = run.out.find("title:     First\n");
  const size_t b = run.out.find("title:     Second\n");
  // These must stop the test: npos is the largest size_t, so a missing second title would pass the
  // comparison below.
  ASSERT_NE(a, std::string::npos) << run.out;
  ASSERT_NE(b, std::string::npos) << run.out;
  EXPECT_LT(a, b) << "in the queue's order";
}

}  // namespace
}  // namespace taktor::test
