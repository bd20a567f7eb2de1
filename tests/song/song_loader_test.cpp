// Loading song files: every refusal and its result code, the clean-up that leaves no song, and
// what a successful load keeps.
#include "engine/song/song_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Length of everything ahead of track 0's size word. A file of 1413 bytes is refused as
// ERR_NOT_RCP, while one of exactly 1414 passes the header check and fails with ERR_FILE_READ,
// since no track follows.
constexpr size_t kHeader = 1414;

// Track 0 takes 44 + 2 * 4 = 52 bytes (a note and its end event) and the other 17 tracks 48 each,
// so the last track ends at 1414 + 52 + 17 * 48 = 2282.
std::vector<uint8_t> ValidSong() {
  SongBuilder song;
  song.Track(0).Events({Note(60, 48, 40, 100)});
  return song.Build();
}

// Offset of track t's size word in a file built by the song builder.
size_t TrackOffset(const std::vector<uint8_t>& file, int t) {
  size_t at = kHeader;
  for (int i = 0; i < t; ++i) {
    // The size word is little-endian and counts its own two bytes, so adding it leads straight to
    // the next track. In ValidSong, track 1 is at 1414 + 52 = 1466 and track 17 at 1466 + 16 * 48
    // = 2234.
    at += file[at] | (file[at + 1] << 8);
  }
  return at;
}

// Because `bytes` is a function, a file is built only when a test calls it, not while the static
// table is initialised.
struct Refusal {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  int16_t code;
};

std::vector<uint8_t> Truncated(size_t length) {
  std::vector<uint8_t> file = ValidSong();
  // A length beyond the end of the valid file would pad it with zeros instead of cutting it, so
  // callers must pass a smaller one.
  file.resize(length);
  return file;
}

std::vector<uint8_t> WithTrackSize(int t, uint16_t size) {
  SongBuilder song;
  song.Track(t).SizeWord(size);
  return song.Build();
}

// The code shows how far a load got: a bad header gives ERR_NOT_RCP, missing track bytes
// ERR_FILE_READ and a malformed track ERR_BAD_TRACK. The refused sizes break the layout of 44
// header bytes plus whole 4-byte events: 44 has no room for an end event, 50 leaves 6 bytes and
// 0xFFFE leaves 65490, neither a multiple of 4.
const Refusal kRefusals[] = {
    {"EmptyFile", [] { return std::vector<uint8_t>(); }, ERR_NOT_RCP},
    {"HeaderOf1413Bytes", [] { return Truncated(kHeader - 1); }, ERR_NOT_RCP},
    {"FirstSignatureByteWrong",
     [] {
       auto f = ValidSong();
       // A signature comparison that ignored case would let this file through.
       f[0] = 'r';
       return f;
     },
     ERR_NOT_RCP},
    {"LastSignatureByteWrong",
     [] {
       auto f = ValidSong();
       // Byte 31 is the last of the 32 signature bytes, so this catches a comparison that stops
       // short.
       f[31] = 0x01;
       return f;
     },
     ERR_NOT_RCP},
    {"HeaderOnly", [] { return Truncated(kHeader); }, ERR_FILE_READ},
    {"HalfASizeWord", [] { return Truncated(kHeader + 1); }, ERR_FILE_READ},
    {"FirstTrackCutShort",
     [] {
       auto f = ValidSong();
       // Cuts the file to 1465 bytes, one short of the end of track 0.
       return Truncated(TrackOffset(f, 1) - 1);
     },
     ERR_FILE_READ},
    {"EighteenthTrackMissing",
     [] {
       auto f = ValidSong();
       // Cuts at 2234, exactly between two tracks: 17 complete tracks are still not a song.
       return Truncated(TrackOffset(f, 17));
     },
     ERR_FILE_READ},
    {"TrackSize44", [] { return WithTrackSize(0, 44); }, ERR_BAD_TRACK},
    {"TrackSize50", [] { return WithTrackSize(3, 50); }, ERR_BAD_TRACK},
    {"TrackSizeFFFE", [] { return WithTrackSize(17, 0xFFFE); }, ERR_BAD_TRACK},
    {"TrackSizeZero", [] { return WithTrackSize(9, 0); }, ERR_BAD_TRACK},
    {"LastEventNotAnEnd",
     [] {
       SongBuilder song;
       // RawEvents, unlike Events, appends no end event, so the note is the last thing in the
       // track.
       song.Track(2).RawEvents({Note(60, 48, 40, 100)});
       return song.Build();
     },
     ERR_BAD_TRACK},
    {"EndEventNotLast",
     [] {
       SongBuilder song;
       // An end event earlier in the track does not count; the last four bytes decide, and they
       // hold 0xFD here.
       song.Track(4).RawEvents({End(), Cmd(0xFD)});
       return song.Build();
     },
     ERR_BAD_TRACK},
};

class LoaderRefusalTest : public SongTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoaderRefusalTest, FailsWithItsCodeAndLeavesNoSong) {
  g_engine.currentMeasure = 7;
  EXPECT_EQ(LoadBytes(GetParam().bytes()), GetParam().code);
  EXPECT_EQ(g_engine.songBlock, nullptr);
  EXPECT_FALSE(g_engine.songAddressable);
  EXPECT_EQ(g_engine.currentMeasure, 0) << "a load clears the measure as it starts";
}

TEST_P(LoaderRefusalTest, AfterALoadedSongLeavesNoSongEither) {
  SongBuilder first;
  first.Track(0).Events({Note(60, 48, 40, 100)});
  // Gives the remaining slots real note data too, so the failing second load has 18 blocks of the
  // first song to deal with.
  for (int t = 1; t < 18; ++t) {
    first.Track(t).Events({Note(64, 24, 20, 90), Note(67, 24, 20, 90)});
  }
  ASSERT_EQ(Load(first, "-first"), 0);
  ASSERT_NE(g_engine.songBlock, nullptr);
  EXPECT_EQ(LoadBytes(GetParam().bytes(), "-second"), GetParam().code);
  EXPECT_EQ(g_engine.songBlock, nullptr);
}

// The generator turns each name into part of the test's name, so GoogleTest needs the names in the
// table to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Defects, LoaderRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SongTest, MissingFileAndDirectoryCannotBeOpenedAndLeaveNoSong) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 48, 40, 100)});
  std::filesystem::path dir = std::filesystem::path(song.WriteTemp(FixtureName())).parent_path();
  // The directory is the harder case: a read-only open() of one succeeds on POSIX systems, so a
  // failing open alone would not give ERR_FILE_OPEN.
  for (const std::filesystem::path& path : {dir / "no-such-song.rcp", dir}) {
    // Loads afresh in each round, so that there is a song for the failing load to remove.
    ASSERT_EQ(Load(song), 0);
    EXPECT_EQ(engine::LoadSong(path.c_str()), ERR_FILE_OPEN) << path;
    EXPECT_EQ(g_engine.songBlock, nullptr) << path;
  }
}

// Only a regular file is a song. A FIFO without a writer would block a plain open for good, so
// the loader refuses it (and devices) before it reads anything, without waiting.
TEST_F(SongTest, FifoAndDeviceAreRefusedWithoutWaiting) {
  SongBuilder song;
  std::filesystem::path dir = std::filesystem::path(song.WriteTemp(FixtureName())).parent_path();
  const std::filesystem::path fifo = dir / (FixtureName() + ".fifo.rcp");
  // A FIFO left by an interrupted run would make mkfifo fail with EEXIST.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/null")}) {
    ASSERT_EQ(Load(song), 0);
    // Runs on its own thread so that a blocked open can be timed out here instead of hanging the
    // whole test program.
    auto load = std::async(std::launch::async, [&] { return engine::LoadSong(path.c_str()); });
    if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Set the waiting open free (a writer that comes and goes), then report the hang.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      // Without a reader on the FIFO the nonblocking open fails with ENXIO, and there is nothing
      // to close.
      if (writer >= 0) {
        ::close(writer);
      }
      // The lambda holds `path` by reference, so the load must have ended before this round does.
      load.wait();
      ADD_FAILURE() << path << ": the load waited for a writer";
      continue;
    }
    EXPECT_EQ(load.get(), ERR_FILE_OPEN) << path;
    EXPECT_EQ(g_engine.songBlock, nullptr) << path;
  }
  std::filesystem::remove(fifo);
}

TEST_F(SongTest, PathKeepsItsCase) {
  SongBuilder song;
  // On a case-sensitive file system a loader that changed the case of the path would not find this
  // file.
  std::string path = WriteTempFile(FixtureName() + "-MixedCase.RCP", song.Build());
  EXPECT_EQ(engine::LoadSong(path.c_str()), 0);
}

TEST_F(SongTest, FailureOnTrackFiveOfASecondSongFreesEveryBlock) {
  SongBuilder first;
  for (int t = 0; t < 18; ++t) {
    first.Track(t).Events({Note(60, 48, 40, 100)});
  }
  ASSERT_EQ(Load(first, "-first"), 0);
  SongBuilder second;
  // Tracks 0 to 4 of the second song have already replaced their predecessors when this size stops
  // the load, so the slots hold blocks of both songs.
  second.Track(5).SizeWord(50);
  EXPECT_EQ(Load(second, "-second"), ERR_BAD_TRACK);
  EXPECT_EQ(g_engine.songBlock, nullptr);
  // Tracks 6..17 of the first song were still in their slots; the leak checker of the
  // sanitizer build sees it if the clean-up misses them. A third load starts afresh.
  EXPECT_EQ(Load(first, "-third"), 0);
}

TEST_F(SongTest, EndWrittenAsFFIsReadAsFE) {
  SongBuilder song;
  song.Track(0).RawEvents({Note(60, 48, 40, 100), Cmd(0xFF)});
  song.Track(1).RawEvents({Cmd(0xFF)});
  ASSERT_EQ(Load(song), 0);
  for (int t = 0; t < 2; ++t) {
    const engine::TrackSlot& slot = g_engine.songBlock->trackSlots[t];
    uint16_t size = engine::ReadU16(slot.pointer);
    // The size comes from the loaded block, and the last event starts 4 bytes before its end: byte
    // 48 of the 52-byte track 0, byte 44 of the 48-byte track 1.
    EXPECT_EQ(slot.pointer[size - 4], 0xFE) << "track " << t;
  }
  EXPECT_EQ(Track(0).lengthTicks, 49u) << "the corrected end ends the track";
}

TEST_F(SongTest, TrackOfExactly48BytesHoldsOnlyItsEnd) {
  SongBuilder song;  // every unused track is a 48-byte block with one end event
  ASSERT_EQ(Load(song), 0);
  for (const engine::TrackSlot& slot : SongSlots()) {
    EXPECT_EQ(engine::ReadU16(slot.pointer), 48);
  }
  // A song without a single note still loads; its tracks are just not playable, since their first
  // event is the end.
  EXPECT_EQ(g_engine.playableTracks, 0u);
}

TEST_F(SongTest, LoadedSongKeepsHeaderAndTracksAsInTheFile) {
  SongBuilder song;
  song.Tempo(133).Timebase(96).Title("Title bytes");
  song.Track(0).Channel(0x03).Events({Note(60, 48, 40, 100), Cmd(0xE2, 0, 5, 8)});
  song.Track(11).Key(0x85).Events({Note(36, 24, 20, 127)});
  std::vector<uint8_t> file = song.Build();
  ASSERT_EQ(LoadBytes(file), 0);
  const engine::SongBlock* block = g_engine.songBlock;
  // Compares the header byte for byte. The track comparison below also works only because the
  // builder ends its tracks with 0xFE: a final 0xFF would be corrected in memory and differ from
  // the file.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + kHeader, block->header));
  for (int t = 0; t < 18; ++t) {
    size_t at = TrackOffset(file, t);
    uint16_t size = file[at] | (file[at + 1] << 8);
    ASSERT_NE(block->trackSlots[t].pointer, nullptr);
    EXPECT_TRUE(
        std::equal(file.begin() + at, file.begin() + at + size, block->trackSlots[t].pointer))
        << "track " << t;
  }
  EXPECT_EQ(g_engine.songTempo, 133);
  EXPECT_EQ(g_engine.loadedTempo, 133);
  EXPECT_EQ(g_engine.timebase, 96);
}

TEST_F(SongTest, SecondLoadReusesTheSongBlockAndReplacesTheTracks) {
  SongBuilder first;
  first.Tempo(100);
  first.Track(0).Events({Note(60, 48, 40, 100)});
  ASSERT_EQ(Load(first, "-first"), 0);
  const engine::SongBlock* block = g_engine.songBlock;
  SongBuilder second;
  second.Tempo(140);
  second.Track(0).Events({Note(62, 12, 10, 100), Note(64, 12, 10, 100)});
  ASSERT_EQ(Load(second, "-second"), 0);
  // The block keeps its address while its contents change: track 0 grows from 52 bytes to 56, for
  // two notes and an end.
  EXPECT_EQ(g_engine.songBlock, block);
  EXPECT_EQ(engine::ReadU16(block->trackSlots[0].pointer), 44 + 3 * 4);
  EXPECT_EQ(g_engine.loadedTempo, 140);
}

TEST_F(SongTest, LockTracksRestoresEveryPointer) {
  SongBuilder song;
  ASSERT_EQ(Load(song), 0);
  for (engine::TrackSlot& slot : SongSlots()) {
    // Wipes only the working pointer; `memory` still holds the block, and LockTracks has to
    // restore the pointer from it.
    slot.pointer = nullptr;
  }
  engine::LockTracks();
  for (const engine::TrackSlot& slot : SongSlots()) {
    EXPECT_EQ(slot.pointer, slot.memory);
    EXPECT_NE(slot.pointer, nullptr);
  }
}

TEST_F(SongTest, ReleaseLeavesNoSongAndMayBeRepeated) {
  SongBuilder song;
  ASSERT_EQ(Load(song), 0);
  engine::ReleaseSong();
  EXPECT_EQ(g_engine.songBlock, nullptr);
  // With no song loaded, both a second release and LockTracks must do nothing.
  engine::ReleaseSong();
  engine::LockTracks();
  EXPECT_EQ(g_engine.songBlock, nullptr);
}

TEST(RcpSignatureTest, AcceptsOnlyTheExactSignature) {
  // Holds exactly 32 bytes, so the function under test must not read past byte 31.
  std::vector<uint8_t> header(SongBuilder::kSignature, SongBuilder::kSignature + 32);
  EXPECT_TRUE(engine::IsRcpSignature(header.data()));
  for (size_t i = 0; i < header.size(); ++i) {
    // Flips the lowest bit, the bit that separates upper from lower case in ASCII, and the top
    // bit, which a 7-bit comparison would miss.
    for (uint8_t flip : {0x01, 0x20, 0x80}) {
      std::vector<uint8_t> changed = header;
      changed[i] ^= flip;
      EXPECT_FALSE(engine::IsRcpSignature(changed.data())) << "byte " << i << " ^ " << int(flip);
    }
  }
}

}  // namespace
}  // namespace taktor::test
