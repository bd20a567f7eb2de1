// Songs as they are stored: RCP files of 18 or 36 tracks and RCP3.0 files, told apart by their
// signatures; the timebase's high byte; the trailer some editors write; the header values the
// engine hands on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/song/song_header.h"
#include "engine/song/song_prepare.h"
#include "tests/song/song_fixture.h"
#include "tests/support/log_capture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// A song with one note in its first and one in its last track (port B), the last one longer.
SongBuilder FirstAndLast(int tracks) {
  SongBuilder song;
  song.TrackCount(tracks);
  song.Track(0).Channel(0x00).Events({Note(60, 48, 40, 100)});
  song.Track(tracks - 1).Channel(0x13).Events({Note(62, 96, 40, 100)});
  return song;
}

enum class Form { kRcp, kRcp3 };

struct FormCase {
  const char* name;
  Form form;
  int tracks;
};

class SongFormsTest : public SongTest, public testing::WithParamInterface<FormCase> {
 protected:
  int16_t LoadForm(const SongBuilder& song) {
    const std::string name = FixtureName();
    const std::string path =
        GetParam().form == Form::kRcp ? song.WriteTemp(name) : song.WriteTempRcp3(name);
    return engine::LoadSong(path.c_str());
  }
};

TEST_P(SongFormsTest, EveryTrackOfTheFormLoadsAndCounts) {
  const FormCase c = GetParam();
  ASSERT_EQ(LoadForm(FirstAndLast(c.tracks)), 0);
  EXPECT_EQ(g_engine.songBlock->trackCount, c.tracks);
  EXPECT_EQ(g_engine.songBlock->format,
            c.form == Form::kRcp ? engine::SONG_FORMAT_RCP : engine::SONG_FORMAT_RCP3);
  const uint64_t last = uint64_t{1} << (c.tracks - 1);
  EXPECT_EQ(g_engine.playableTracks, 1u | last);
  EXPECT_EQ(Track(c.tracks - 1).port, 1);
  EXPECT_EQ(Track(c.tracks - 1).channel, 3);
  EXPECT_EQ(Track(c.tracks - 1).lengthTicks, 97u);
  EXPECT_EQ(g_engine.songLengthUs, std::llround(97 * 60e6L / (120 * 48)))
      << "the last track sets the length";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SongFormsTest,
    testing::Values(FormCase{"Rcp18", Form::kRcp, 18}, FormCase{"Rcp36", Form::kRcp, 36},
                    FormCase{"Rcp3G18", Form::kRcp3, 18}, FormCase{"Rcp3G36", Form::kRcp3, 36}),
    [](const testing::TestParamInfo<FormCase>& param) { return param.param.name; });

// The count byte of an RCP file: 0 in the oldest files, 18, or 36; any other value leaves the
// file read as 18 tracks, as it always was.
TEST_F(SongTest, RcpTrackCountByte) {
  const struct {
    uint8_t stored;
    int tracks;
  } cases[] = {{0, 18}, {18, 18}, {36, 36}, {5, 18}};
  for (const auto& c : cases) {
    SongBuilder song = FirstAndLast(c.tracks);
    std::vector<uint8_t> file = song.Build();
    file[486] = c.stored;
    ASSERT_EQ(LoadBytes(file, std::to_string(c.stored)), 0) << int(c.stored);
    EXPECT_EQ(g_engine.trackCount, c.tracks) << int(c.stored);
    EXPECT_EQ(Track(c.tracks - 1).lengthTicks, 97u) << int(c.stored);
  }
}

// The signature decides, whatever the name: an RCP3.0 file named .rcp loads as RCP3.0, and a
// damaged RCP3.0 signature or track count is refused.
TEST_F(SongTest, SignatureNotExtensionDecidesTheForm) {
  const std::vector<uint8_t> rcp3 = FirstAndLast(36).BuildRcp3();
  ASSERT_EQ(LoadBytes(rcp3, "-named"), 0);
  EXPECT_EQ(g_engine.songFormat, engine::SONG_FORMAT_RCP3);
  EXPECT_EQ(g_engine.trackCount, 36);

  std::vector<uint8_t> badSignature = rcp3;
  badSignature[30] = '1';
  EXPECT_EQ(LoadBytes(badSignature, "-signature"), ERR_NOT_RCP);
  std::vector<uint8_t> badCount = rcp3;
  badCount[520] = 20;
  EXPECT_EQ(LoadBytes(badCount, "-count"), ERR_NOT_RCP);
  std::vector<uint8_t> shortHeader(rcp3.begin(), rcp3.begin() + 3000);
  EXPECT_EQ(LoadBytes(shortHeader, "-short"), ERR_NOT_RCP);
  EXPECT_EQ(g_engine.songBlock, nullptr);
}

// Ticks per quarter note are high byte x 256 + low byte in RCP files, 16 bits in RCP3.0 files.
TEST_F(SongTest, TimebaseAboveTwoHundredFiftyFive) {
  for (uint16_t timebase : {48, 480, 960}) {
    SongBuilder song;
    song.Timebase(timebase).Tempo(120);
    song.Track(0).Events({Note(60, 240, 40, 100)});
    for (bool rcp3 : {false, true}) {
      ASSERT_EQ(LoadBytes(rcp3 ? song.BuildRcp3() : song.Build(), std::to_string(timebase)), 0);
      EXPECT_EQ(g_engine.timebase, timebase);
      EXPECT_EQ(g_engine.usPerTick.load(), 60000000u / (120u * timebase));
      EXPECT_EQ(g_engine.songLengthUs, std::llround(241 * 60e6L / (120 * timebase)));
    }
  }
}

// An editor's trailer ("RCFW...") where a track would begin ends the track list of a 36-track or
// RCP3.0 file; the remaining tracks are empty. The classic 18-track file refuses it as a bad
// track, as it refuses every other size word of that kind.
TEST_F(SongTest, TrailerEndsTheTracksOfTheLargerForms) {
  const std::vector<uint8_t> trailer = {'R', 'C', 'F', 'W', ' ', 'V', 'e', 'r', '2', '.', '0'};
  auto cutAfterTracks = [&](std::vector<uint8_t> file, size_t headerSize, int keep, bool wide) {
    size_t at = headerSize;
    for (int t = 0; t < keep; ++t) {
      at += wide ? engine::ReadU32(file.data() + at) : engine::ReadU16(file.data() + at);
    }
    file.resize(at);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
  };
  ASSERT_EQ(LoadBytes(cutAfterTracks(FirstAndLast(36).Build(), 1414, 20, false), "-36"), 0);
  EXPECT_EQ(g_engine.playableTracks, 1u) << "tracks 21-36 are empty";
  ASSERT_EQ(LoadBytes(cutAfterTracks(FirstAndLast(18).BuildRcp3(), 3224, 1, true), "-g18"), 0);
  EXPECT_EQ(g_engine.playableTracks, 1u);
  EXPECT_EQ(Track(17).channel, 0xF) << "an empty track is off";
  EXPECT_EQ(Track(17).channelByte, 0xFF);
  EXPECT_EQ(LoadBytes(cutAfterTracks(FirstAndLast(18).Build(), 1414, 5, false), "-18"),
            ERR_BAD_TRACK);
}

// A 36-track or RCP3.0 file that ends inside a track keeps the tracks read whole, says so in the
// log, and leaves the rest empty; one that ends inside its first track, and any 18-track RCP
// file cut short, is refused.
TEST_F(SongTest, AFileCutShortKeepsTheWholeTracksOfTheLargerForms) {
  auto cutInside = [](std::vector<uint8_t> file, size_t headerSize, int track, bool wide) {
    size_t at = headerSize;
    for (int t = 0; t < track; ++t) {
      at += wide ? engine::ReadU32(file.data() + at) : engine::ReadU16(file.data() + at);
    }
    file.resize(at + (track % 2 == 0 ? 1 : 47));  // in its size word, or in its events
    return file;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int16_t result;
  };
  const Case cases[] = {
      {"-36-in-21", cutInside(FirstAndLast(36).Build(), 1414, 20, false), 0},
      {"-36-in-2", cutInside(FirstAndLast(36).Build(), 1414, 1, false), 0},
      {"-g36-in-36", cutInside(FirstAndLast(36).BuildRcp3(), 3224, 35, true), 0},
      {"-g18-in-2", cutInside(FirstAndLast(18).BuildRcp3(), 3224, 1, true), 0},
      {"-36-in-1", cutInside(FirstAndLast(36).Build(), 1414, 0, false), ERR_FILE_READ},
      {"-g18-in-1", cutInside(FirstAndLast(18).BuildRcp3(), 3224, 0, true), ERR_FILE_READ},
      {"-18-in-18", cutInside(FirstAndLast(18).Build(), 1414, 17, false), ERR_FILE_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ASSERT_EQ(LoadBytes(c.file, c.name), c.result);
    if (c.result != 0) {
      continue;
    }
    EXPECT_EQ(g_engine.playableTracks, 1u) << "the first track only: the last one was cut";
    EXPECT_EQ(Track(g_engine.trackCount - 1).channelByte, 0xFF) << "an empty track is off";
    EXPECT_NE(log.Text().find("warning: the song file ends inside track"), std::string::npos)
        << log.Text();
  }
}

// RCP3.0 tracks: the 4-byte size, a last event FF read as FE, and sizes that are no whole
// number of 6-byte events refused.
TEST_F(SongTest, Rcp3TrackBlocks) {
  SongBuilder song;
  song.Track(0).RawEvents({Note(60, 48, 40, 100), Cmd(0xFF)});
  std::vector<uint8_t> file = song.BuildRcp3();
  ASSERT_EQ(LoadBytes(file, "-ff"), 0);
  const engine::TrackSlot& slot = g_engine.songBlock->trackSlots[0];
  EXPECT_EQ(slot.size, 46u + 12u);
  EXPECT_EQ(slot.pointer[slot.size - 6], 0xFE);
  EXPECT_EQ(Track(0).lengthTicks, 49u);

  file[3224] = 46 + 13;  // not a whole number of events
  EXPECT_EQ(LoadBytes(file, "-size"), ERR_BAD_TRACK);
}

// The values a player shows and writes out, from either header.
TEST_F(SongTest, HeaderValuesOfBothForms) {
  SongBuilder song;
  song.Title("Song title").MemoLine(0, "memo line one").TimeSignature(3, 4).Key(0x1B);
  song.Cm6File("SONG.CM6").GsdFile("song.gsd");
  for (bool rcp3 : {false, true}) {
    ASSERT_EQ(LoadBytes(rcp3 ? song.BuildRcp3() : song.Build(), rcp3 ? "-g" : "-r"), 0);
    const engine::SongBlock& block = *g_engine.songBlock;
    const engine::HeaderText text = engine::SongHeaderText(block);
    EXPECT_EQ(text.titleSize, rcp3 ? 128u : 64u);
    EXPECT_EQ(text.memoLineSize, rcp3 ? 30u : 28u);
    EXPECT_EQ(std::memcmp(text.title, "Song title", 10), 0);
    EXPECT_EQ(std::memcmp(text.memo, "memo line one", 13), 0);
    EXPECT_EQ(engine::SongTimeSignature(block).beats, 3);
    EXPECT_EQ(engine::SongTimeSignature(block).beatUnit, 4);
    EXPECT_EQ(engine::HeaderKey(block), 0x1B);
    engine::ControlFileName names[3];
    const int count = engine::HeaderControlFiles(block, names);
    EXPECT_EQ(count, rcp3 ? 3 : 2);
    EXPECT_EQ(std::memcmp(names[0].name, "SONG.CM6", 8), 0);
    EXPECT_EQ(names[0].kind, engine::CONTROL_CM6);
    EXPECT_EQ(std::memcmp(names[1].name, "song.gsd", 8), 0);
    EXPECT_EQ(names[1].kind, engine::CONTROL_GSD);
  }
}

// A time signature the file cannot mean is shown and written as 4/4.
TEST_F(SongTest, UnusableTimeSignatureReadsFourFour) {
  const struct {
    uint8_t beats, unit, shownBeats, shownUnit;
  } cases[] = {{6, 8, 6, 8}, {0, 4, 4, 4}, {3, 0, 4, 4}, {3, 6, 4, 4}, {5, 16, 5, 16}};
  for (const auto& c : cases) {
    SongBuilder song;
    song.TimeSignature(c.beats, c.unit);
    ASSERT_EQ(Load(song, std::to_string(c.beats) + "-" + std::to_string(c.unit)), 0);
    const engine::TimeSignature shown = engine::SongTimeSignature(*g_engine.songBlock);
    EXPECT_EQ(shown.beats, c.shownBeats) << int(c.beats) << "/" << int(c.unit);
    EXPECT_EQ(shown.beatUnit, c.shownUnit) << int(c.beats) << "/" << int(c.unit);
  }
}

// An RCP3.0 same-measure event reaches its target through the stored link (event number + 48
// from the track's first event), not through its measure number.
TEST_F(SongTest, Rcp3SameMeasureLinkIsEventNumberPlus48) {
  SongBuilder song;
  song.Track(0).Events(
      {Note(60, 10, 5, 100), MeasureEnd(), Note(62, 20, 5, 100), MeasureEnd(), SameMeasure(1)});
  std::vector<uint8_t> file = song.BuildRcp3();
  const size_t reference = 3224 + 46 + 6 * 4;
  ASSERT_EQ(file[reference], 0xFC);
  EXPECT_EQ(engine::ReadU16(file.data() + reference + 2), 1);
  EXPECT_EQ(engine::ReadU16(file.data() + reference + 4), 2 + 48) << "measure 1 is event 2";
  ASSERT_EQ(LoadBytes(file, "-measure1"), 0);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 10 + 20 + 20);
  // The same reference with its link pointing at event 0 borrows measure 0 instead.
  file[reference + 4] = 48;
  ASSERT_EQ(LoadBytes(file, "-event0"), 0);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 10 + 20 + 10);
}

}  // namespace
}  // namespace taktor::test
