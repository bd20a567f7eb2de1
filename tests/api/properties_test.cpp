// The property exports: ids, ranges, the placeholders without a song and the tempo change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_test_env.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using engine::g_engine;

class PropertiesTest : public EngineTest {
 protected:
  // A song at tempo 120, timebase 48, with a title, a memo and 385 steps of notes.
  void LoadSong() {
    SongBuilder song;
    song.Timebase(48).Tempo(120).Title("Title of the song").MemoLine(0, "First memo line");
    song.Track(0).Channel(0).Events({Note(60, 200, 100, 100), Note(62, 185, 100, 100)});
    ASSERT_EQ(TaktorLoad(kClient, song.WriteTemp("properties-385").c_str()), 0);
  }

  uint16_t Word(uint16_t id) {
    uint16_t v = 0xA5A5;
    EXPECT_EQ(TaktorGetWord(kClient, id, &v), 0) << std::hex << id;
    return v;
  }
  uint32_t Long(uint16_t id) {
    uint32_t v = 0xA5A5A5A5;
    EXPECT_EQ(TaktorGetLong(kClient, id, &v), 0) << std::hex << id;
    return v;
  }
};

TEST_F(PropertiesTest, WithoutASongSongValuesReadAsPlaceholders) {
  Open();
  struct WordCase {
    uint16_t id;
    int16_t code;
    uint16_t value;
  };
  const WordCase words[] = {
      {PROP_INTERFACE_LEVEL, 0, 40},
      {PROP_SONG_TEMPO, ERR_NO_SONG, 0xFFFF},
      {PROP_CURRENT_TEMPO, ERR_NO_SONG, 0xFFFF},
      {PROP_CURRENT_MEASURE, ERR_NO_SONG, 0},
      {PROP_SMPU_VIA_DEVICE_NAME, 0, 1},
      {PROP_MME_PLAY_TIME_PERIOD, 0, 5},
      {PROP_SMPU_PARSE_TIME_PERIOD, 0, 15},
  };
  for (const WordCase& c : words) {
    uint16_t v = 0xA5A5;
    EXPECT_EQ(TaktorGetWord(kClient, c.id, &v), c.code) << std::hex << c.id;
    EXPECT_EQ(v, c.value) << std::hex << c.id;
  }
  struct LongCase {
    uint16_t id;
    int16_t code;
    uint32_t value;
  };
  const LongCase longs[] = {
      {PROP_ELAPSED_MS, ERR_NO_SONG, 0},         {PROP_ELAPSED_BEATS, ERR_NO_SONG, 0},
      {PROP_SONG_LENGTH_MS, ERR_NO_SONG, 0},     {PROP_OPTION_MASK, 0, 0},
      {PROP_MME_PERIOD_RANGE, 0, 15u << 16 | 1}, {PROP_SMPU_PERIOD_RANGE, 0, 20u << 16 | 5},
  };
  for (const LongCase& c : longs) {
    uint32_t v = 0xA5A5A5A5;
    EXPECT_EQ(TaktorGetLong(kClient, c.id, &v), c.code) << std::hex << c.id;
    EXPECT_EQ(v, c.value) << std::hex << c.id;
  }
  for (uint16_t id : {uint16_t{PROP_TITLE}, uint16_t{PROP_MEMO}}) {
    const char* text = nullptr;
    EXPECT_EQ(TaktorGetLong(kClient, id, &text), ERR_NO_SONG);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
  EXPECT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, 120), ERR_NO_SONG);
  // Engine settings work without a song.
  EXPECT_EQ(TaktorSetWord(kClient, PROP_MME_PLAY_TIME_PERIOD, 9), 0);
  EXPECT_EQ(Word(PROP_MME_PLAY_TIME_PERIOD), 9);
}

TEST_F(PropertiesTest, UnknownAndReadOnlyIdsAreRefusedWithoutWriting) {
  Open();
  LoadSong();
  for (uint16_t id : {uint16_t{0x2000}, uint16_t{0x2005}, uint16_t{PROP_RESET_MASK_A},
                      uint16_t{PROP_RESET_MASK_B}, uint16_t{0x4101}, uint16_t{0x2032}}) {
    uint16_t v = 0xA5A5;
    EXPECT_EQ(TaktorGetWord(kClient, id, &v), ERR_BAD_PROPERTY) << std::hex << id;
    EXPECT_EQ(v, 0xA5A5);
  }
  for (uint16_t id : {uint16_t{PROP_INTERFACE_LEVEL}, uint16_t{0x4005}, uint16_t{PROP_RESET_MASK_A},
                      uint16_t{PROP_RESET_MASK_B}}) {
    uint32_t v = 0xA5A5A5A5;
    EXPECT_EQ(TaktorGetLong(kClient, id, &v), ERR_BAD_PROPERTY) << std::hex << id;
    EXPECT_EQ(v, 0xA5A5A5A5u);
  }
  for (uint16_t id :
       {uint16_t{PROP_INTERFACE_LEVEL}, uint16_t{PROP_CURRENT_TEMPO},
        uint16_t{PROP_CURRENT_MEASURE}, uint16_t{PROP_DEVICE_FLAGS}, uint16_t{0x2005}}) {
    EXPECT_EQ(TaktorSetWord(kClient, id, 1), ERR_BAD_PROPERTY) << std::hex << id;
  }
  for (uint16_t id :
       {uint16_t{PROP_ELAPSED_MS}, uint16_t{PROP_ELAPSED_BEATS}, uint16_t{PROP_SONG_LENGTH_MS},
        uint16_t{PROP_MME_PERIOD_RANGE}, uint16_t{PROP_SMPU_PERIOD_RANGE}, uint16_t{PROP_TITLE},
        uint16_t{PROP_MEMO}}) {
    EXPECT_EQ(TaktorSetLong(kClient, id, 1), ERR_BAD_PROPERTY) << std::hex << id;
  }
  EXPECT_EQ(Word(PROP_INTERFACE_LEVEL), 40);
}

TEST_F(PropertiesTest, UnwritableResultIsRefusedBeforeTheIdIsLookedAt) {
  Open();
  ReadOnlyPage page;
  for (uint16_t id :
       {uint16_t{PROP_INTERFACE_LEVEL}, uint16_t{0x2005}, uint16_t{PROP_SONG_TEMPO}}) {
    EXPECT_EQ(TaktorGetWord(kClient, id, page.As<uint16_t>()), ERR_BAD_POINTER) << std::hex << id;
    EXPECT_EQ(TaktorGetWord(kClient, id, nullptr), ERR_BAD_POINTER) << std::hex << id;
  }
  for (uint16_t id : {uint16_t{PROP_OPTION_MASK}, uint16_t{0x4005}, uint16_t{PROP_TITLE}}) {
    EXPECT_EQ(TaktorGetLong(kClient, id, page.As<uint32_t>()), ERR_BAD_POINTER) << std::hex << id;
  }
  // A number needs 4 writable bytes, a text pointer a whole pointer: the last 4 bytes before a
  // read-only page take the one and not the other.
  void* area = mmap(nullptr, 2 * ReadOnlyPage::kSize, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(
      mprotect(static_cast<uint8_t*>(area) + ReadOnlyPage::kSize, ReadOnlyPage::kSize, PROT_READ),
      0);
  void* lastFour = static_cast<uint8_t*>(area) + ReadOnlyPage::kSize - 4;
  uint32_t mask = 0;
  EXPECT_EQ(TaktorGetLong(kClient, PROP_OPTION_MASK, lastFour), 0);
  std::memcpy(&mask, lastFour, 4);
  EXPECT_EQ(mask, 0u);
  if (sizeof(const char*) > 4) {
    EXPECT_EQ(TaktorGetLong(kClient, PROP_TITLE, lastFour), ERR_BAD_POINTER);
    EXPECT_EQ(TaktorGetLong(kClient, PROP_MEMO, lastFour), ERR_BAD_POINTER);
  }
  munmap(area, 2 * ReadOnlyPage::kSize);
}

TEST_F(PropertiesTest, TempoAcceptsThreeEighthsToFiveQuartersOfTheLoadedTempo) {
  Open();
  LoadSong();
  ASSERT_EQ(Word(PROP_SONG_TEMPO), 120);
  struct Case {
    uint16_t tempo;
    int16_t code;
  };
  const Case cases[] = {
      {150, 0},
      {151, ERR_OUT_OF_RANGE},
      {45, 0},
      {44, ERR_OUT_OF_RANGE},
      {0, ERR_OUT_OF_RANGE},
      {0x8000, ERR_OUT_OF_RANGE},
      {120, 0},
      {90, 0},
  };
  uint16_t expected = 120;
  for (const Case& c : cases) {
    EXPECT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, c.tempo), c.code) << c.tempo;
    if (c.code == 0) {
      expected = c.tempo;
    }
    EXPECT_EQ(Word(PROP_SONG_TEMPO), expected) << "after " << c.tempo;
    EXPECT_EQ(g_engine.songBlock->header[engine::kTempoOffset], expected & 0xFF);
    // The range stays that of the tempo the song was loaded with.
    EXPECT_EQ(g_engine.loadedTempo, 120);
  }
}

// Lengths are kept in 64 bits; the millisecond property keeps its 32 and reads its largest
// value for a song longer than that.
TEST_F(PropertiesTest, SongLengthInMillisecondsSaturates) {
  Open();
  LoadSong();
  const struct {
    uint64_t us;
    uint32_t ms;
  } cases[] = {
      {5099960066u, 5099960u},  // beyond 2^32 us (71:35)
      {uint64_t{UINT32_MAX} * 1000, UINT32_MAX},
      {uint64_t{1} << 60, UINT32_MAX},
  };
  for (const auto& c : cases) {
    g_engine.songLengthUs = c.us;
    g_engine.songLengthNowUs = c.us;
    EXPECT_EQ(Long(0x4012), c.ms) << c.us;
  }
  // A slower tempo makes a long song longer still, without wrapping.
  g_engine.songLengthUs = g_engine.songLengthNowUs = 5099960066u;
  ASSERT_EQ(TaktorSetWord(kClient, 0x2002, 100), 0);
  EXPECT_EQ(g_engine.songLengthNowUs.load(), uint64_t{5099960066u} * 120 / 100);
}

TEST_F(PropertiesTest, TempoChangeRescalesTheSongLength) {
  Open();
  LoadSong();
  ASSERT_GT(Long(PROP_SONG_LENGTH_MS), 0u);
  // The length found by the scan is replaced by a known one, so that the rescaling is checked
  // on its own.
  const uint32_t lengthUs = 4010160;
  g_engine.songLengthUs = lengthUs;
  g_engine.songLengthNowUs = lengthUs;
  ASSERT_EQ(Long(PROP_SONG_LENGTH_MS), 4010u);
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, 150), 0);
  EXPECT_EQ(Long(PROP_SONG_LENGTH_MS), 3208u);
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, 60), 0);
  EXPECT_EQ(g_engine.songLengthNowUs.load(), static_cast<uint32_t>(lengthUs / 60.0 * 120));
  EXPECT_EQ(g_engine.songLengthUs, lengthUs);
  // Back at the loaded tempo the length is the loaded one again.
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, 120), 0);
  EXPECT_EQ(Long(PROP_SONG_LENGTH_MS), 4010u);
}

TEST_F(PropertiesTest, TempoChangeWhilePlayingReachesTheTimerService) {
  midi_.AddDevice("Port");
  Open();
  LoadSong();
  // Stopped: only the song tempo changes; the next start prepares the timing from it.
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, 100), 0);
  const int16_t port[1] = {0};
  ASSERT_EQ(TaktorPlay(kClient, port, 1), 0);
  EXPECT_EQ(g_engine.usPerTick.load(), 60000000u / (100 * 48));
  EXPECT_EQ(Word(PROP_CURRENT_TEMPO), 100);
  // Playing: the next timer call that plays a tick takes the new tempo; nothing is sent for it.
  const size_t sentBefore = midi_.Messages().size();
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, 60), 0);
  EXPECT_EQ(midi_.Messages().size(), sentBefore);
  EXPECT_EQ(g_engine.songTempo.load(), 60);
  for (int ms = 0; ms < 1000 && g_engine.usPerTick.load() != 60000000u / (60 * 48); ++ms) {
    time_.Advance(1);
  }
  EXPECT_EQ(g_engine.usPerTick.load(), 60000000u / (60 * 48));
  EXPECT_EQ(Word(PROP_CURRENT_TEMPO), 60);
  EXPECT_EQ(g_engine.tempoRatio.load(), 64) << "the song's own ratio is kept";
  EXPECT_EQ(TaktorStop(kClient, 1), 0);
}

// A stored timebase of 0 is taken as 1 by the clock, so the tempo now is computed from it as for
// any song, never 0xFFFF.
TEST_F(PropertiesTest, CurrentTempoOfASongWithTimebaseZero) {
  Open();
  struct Case {
    uint8_t timebase, tempo;
    uint16_t current;
  };
  const Case cases[] = {
      {0, 120, 120},  // 60,000,000 / (120 * 1) us per tick, then / 1 / that
      {0, 75, 75},
      {1, 120, 120},  // the same as a stored 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "timebase " << int{c.timebase} << ", tempo " << int{c.tempo});
    SongBuilder song;
    song.Timebase(c.timebase).Tempo(c.tempo);
    song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
    ASSERT_EQ(TaktorLoad(kClient, song.WriteTemp("tempo-zero").c_str()), 0);
    EXPECT_EQ(Word(PROP_CURRENT_TEMPO), c.current);
  }
}

// RCP3.0 keeps the tempo in 16 bits: the tempo now of the fastest song is the most the word
// holds, not what is left of it over 65,535.
TEST_F(PropertiesTest, CurrentTempoOfTheFastestRcp3SongIsTheLargestWord) {
  Open();
  SongBuilder song;
  song.Timebase(48);
  song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
  std::vector<uint8_t> bytes = song.BuildRcp3();
  bytes[0x20C] = 0xFF;  // tempo 65,535: 19 us per tick at timebase 48
  bytes[0x20D] = 0xFF;
  ASSERT_EQ(TaktorLoad(kClient, WriteTempFile("fastest.g36", bytes).c_str()), 0);
  ASSERT_EQ(Word(PROP_SONG_TEMPO), 0xFFFF);
  EXPECT_EQ(Word(PROP_CURRENT_TEMPO), 0xFFFF);
}

// The accepted range, 3/8 to 5/4 of the loaded tempo, saturates at the largest word: an RCP3.0
// tempo above 52,428 keeps the range up to 65,535 instead of wrapping.
TEST_F(PropertiesTest, SongTempoRangeSaturatesAtTheLargestWord) {
  Open();
  struct Case {
    uint16_t loaded, value;
    bool accepted;
  };
  const Case cases[] = {
      {120, 150, true},     {120, 151, false},    {120, 45, true},      {120, 44, false},
      {60000, 65535, true}, {60000, 40000, true}, {60000, 22500, true}, {60000, 22499, false},
      {52428, 65535, true}, {65535, 65535, true}, {65535, 24576, true}, {65535, 24575, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << ", value " << c.value);
    SongBuilder song;
    song.Timebase(48);
    song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
    std::vector<uint8_t> bytes = song.BuildRcp3();
    bytes[0x20C] = static_cast<uint8_t>(c.loaded & 0xFF);
    bytes[0x20D] = static_cast<uint8_t>(c.loaded >> 8);
    ASSERT_EQ(TaktorLoad(kClient, WriteTempFile("range.g36", bytes).c_str()), 0);
    ASSERT_EQ(Word(PROP_SONG_TEMPO), c.loaded);
    EXPECT_EQ(TaktorSetWord(kClient, PROP_SONG_TEMPO, c.value), c.accepted ? 0 : ERR_OUT_OF_RANGE);
    EXPECT_EQ(Word(PROP_SONG_TEMPO), c.accepted ? c.value : c.loaded);
  }
}

TEST_F(PropertiesTest, SongValuesWithALoadedSong) {
  Open();
  LoadSong();
  EXPECT_EQ(Word(PROP_CURRENT_TEMPO), 120);  // 60,000,000 / 48 / 10416
  EXPECT_EQ(Long(PROP_ELAPSED_MS), 0u);      // stopped
  EXPECT_EQ(Long(PROP_ELAPSED_BEATS), 0u);
  const char* title = nullptr;
  ASSERT_EQ(TaktorGetLong(kClient, PROP_TITLE, &title), 0);
  EXPECT_EQ(title, reinterpret_cast<const char*>(g_engine.songBlock->header) + 32);
  EXPECT_EQ(std::string(title, 17), "Title of the song");
  const char* memo = nullptr;
  ASSERT_EQ(TaktorGetLong(kClient, PROP_MEMO, &memo), 0);
  EXPECT_EQ(memo, reinterpret_cast<const char*>(g_engine.songBlock->header) + 96);
  EXPECT_EQ(std::string(memo, 15), "First memo line");

  // While paused the time played so far is reported, after a stop 0.
  g_engine.playState = PLAY_PAUSED;
  g_engine.elapsedMs = 2500;
  g_engine.playedTicks = 48 * 7 + 5;
  g_engine.startOffset = 3;
  EXPECT_EQ(Long(PROP_ELAPSED_MS), 2500u);
  EXPECT_EQ(Long(PROP_ELAPSED_BEATS), 4u);  // 7 beats, less the start offset
  g_engine.startOffset = 7;
  EXPECT_EQ(Long(PROP_ELAPSED_BEATS), 0u);
  // Every track shifted late by 3 steps: the offset is -2, and the beats count from before the
  // first tick played.
  g_engine.startOffset = -2;
  EXPECT_EQ(Long(PROP_ELAPSED_BEATS), 9u);
  g_engine.playState = PLAY_STOPPED;
  EXPECT_EQ(Long(PROP_ELAPSED_MS), 0u);
}

// The ports a song sends on: its tracks with events and a channel, the ports their channel
// changes name, and port B for a control file of port B; a track switched off, or with nothing
// but its end, counts for none.
TEST_F(PropertiesTest, PortsUsedNameThePortsOfThePlayingTracks) {
  Open();
  uint16_t ports = 0xA5A5;
  EXPECT_EQ(TaktorGetWord(kClient, PROP_PORTS_USED, &ports), ERR_NO_SONG);
  EXPECT_EQ(ports, 0);
  struct Case {
    uint8_t channels[3];  // of tracks 0 to 2; track 2 holds only its end
    uint16_t ports;
  };
  const Case cases[] = {{{0x00, 0x01, 0x10}, 1},
                        {{0x10, 0xFF, 0x00}, 2},
                        {{0x03, 0x13, 0x10}, 3},
                        {{0xFF, 0xFF, 0x00}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports);
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(c.channels[0]).Events({Note(60, 48, 40, 100)});
    song.Track(1).Channel(c.channels[1]).Events({Note(62, 48, 40, 100)});
    song.Track(2).Channel(c.channels[2]).Events({});
    ASSERT_EQ(TaktorLoad(kClient, song.WriteTemp("properties-ports").c_str()), 0);
    EXPECT_EQ(Word(PROP_PORTS_USED), c.ports);
  }
  // A channel change names the port it moves to (17-32: port B, 1-16: port A), and an RCP3.0
  // song's control file for port B is sent there: that port is used too.
  struct Moves {
    uint8_t channel;
    std::vector<Event> events;
    const char* gsdB;
    uint16_t ports;
  };
  const Moves moves[] = {
      {0x00, {Note(60, 48, 40, 100), Cmd(0xE6, 0, 20), Note(62, 48, 40, 100)}, "", 3},
      {0x12, {Cmd(0xE6, 0, 5), Note(62, 48, 40, 100)}, "", 3},
      {0x00, {Note(60, 48, 40, 100)}, "B.GSD", 3},
      {0x00, {Note(60, 48, 40, 100), Cmd(0xE6, 0, 0xFF)}, "", 1},
  };
  for (const Moves& m : moves) {
    SCOPED_TRACE(m.ports);
    SongBuilder song;
    song.Timebase(48).Tempo(120).GsdFileB(m.gsdB);
    song.Track(0).Channel(m.channel).Events(m.events);
    ASSERT_EQ(TaktorLoad(kClient, song.WriteTempRcp3("properties-moves").c_str()), 0);
    EXPECT_EQ(Word(PROP_PORTS_USED), m.ports);
  }
  const char* version = nullptr;
  ASSERT_EQ(TaktorGetLong(kClient, PROP_ENGINE_VERSION, &version), 0);
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version, TAKTOR_ENGINE_VERSION);
}

// A getter may run while another thread is inside a load, so it must write nothing: not the
// engine record, not the song (whose track pointers a load is rewriting).
TEST_F(PropertiesTest, GettersWriteNoEngineOrSongState) {
  Open();
  LoadSong();
  // The track pointers as a load leaves them between reading a track and making it ready.
  for (engine::TrackSlot& slot : g_engine.songBlock->trackSlots) {
    slot.pointer = nullptr;
  }
  auto snapshot = [] {
    std::string bytes(reinterpret_cast<const char*>(&g_engine), sizeof g_engine);
    bytes.append(reinterpret_cast<const char*>(g_engine.songBlock), sizeof *g_engine.songBlock);
    return bytes;
  };
  const uint16_t wordIds[] = {PROP_INTERFACE_LEVEL,
                              PROP_SONG_TEMPO,
                              PROP_CURRENT_TEMPO,
                              PROP_CURRENT_MEASURE,
                              PROP_DEVICE_FLAGS,
                              PROP_SMPU_VIA_DEVICE_NAME,
                              PROP_MME_PLAY_TIME_PERIOD,
                              PROP_SMPU_PARSE_TIME_PERIOD,
                              0x2005};
  const uint16_t longIds[] = {PROP_RESET_MASK_A,
                              PROP_RESET_MASK_B,
                              PROP_ELAPSED_MS,
                              PROP_ELAPSED_BEATS,
                              PROP_SONG_LENGTH_MS,
                              PROP_OPTION_MASK,
                              PROP_MME_PERIOD_RANGE,
                              PROP_SMPU_PERIOD_RANGE,
                              PROP_TITLE,
                              PROP_MEMO,
                              0x4005};
  const std::string before = snapshot();
  for (uint16_t id : wordIds) {
    uint16_t v = 0;
    TaktorGetWord(kClient, id, &v);
    EXPECT_EQ(snapshot(), before) << "TaktorGetWord " << std::hex << id;
  }
  for (uint16_t id : longIds) {
    const char* v[2] = {};
    TaktorGetLong(kClient, id, v);
    EXPECT_EQ(snapshot(), before) << "TaktorGetLong " << std::hex << id;
  }
  TaktorStatus(kClient);
  EXPECT_EQ(snapshot(), before) << "TaktorStatus";
}

TEST_F(PropertiesTest, TimerPeriodsAreCheckedAgainstTheirRangesAndTheTimerMinimum) {
  struct Case {
    uint16_t minPeriod;
    uint16_t id;
    uint16_t value;
    int16_t code;
    uint16_t interval;  // the derived interval when accepted
  };
  const Case cases[] = {
      {1, PROP_MME_PLAY_TIME_PERIOD, 0, ERR_OUT_OF_RANGE, 0},
      {1, PROP_MME_PLAY_TIME_PERIOD, 16, ERR_OUT_OF_RANGE, 0},
      {1, PROP_MME_PLAY_TIME_PERIOD, 1, 0, 1},
      {1, PROP_MME_PLAY_TIME_PERIOD, 5, 0, 2},
      {1, PROP_MME_PLAY_TIME_PERIOD, 15, 0, 7},
      {2, PROP_MME_PLAY_TIME_PERIOD, 1, ERR_OUT_OF_RANGE, 0},
      {2, PROP_MME_PLAY_TIME_PERIOD, 2, 0, 2},
      {2, PROP_MME_PLAY_TIME_PERIOD, 3, 0, 2},
      {1, PROP_SMPU_PARSE_TIME_PERIOD, 4, ERR_OUT_OF_RANGE, 0},
      {1, PROP_SMPU_PARSE_TIME_PERIOD, 21, ERR_OUT_OF_RANGE, 0},
      {1, PROP_SMPU_PARSE_TIME_PERIOD, 5, 0, 2},
      {1, PROP_SMPU_PARSE_TIME_PERIOD, 20, 0, 10},
      {6, PROP_SMPU_PARSE_TIME_PERIOD, 5, ERR_OUT_OF_RANGE, 0},
      {6, PROP_SMPU_PARSE_TIME_PERIOD, 7, 0, 6},
  };
  for (const Case& c : cases) {
    time_.SetMinPeriod(c.minPeriod);
    Open();
    const bool mme = c.id == PROP_MME_PLAY_TIME_PERIOD;
    const uint16_t before = Word(c.id);
    const uint16_t intervalBefore = mme ? g_engine.mmeTimerInterval : g_engine.smpuTimerInterval;
    EXPECT_EQ(TaktorSetWord(kClient, c.id, c.value), c.code)
        << std::hex << c.id << std::dec << " = " << c.value << ", minimum " << c.minPeriod;
    EXPECT_EQ(Word(c.id), c.code == 0 ? c.value : before);
    EXPECT_EQ(mme ? g_engine.mmeTimerInterval : g_engine.smpuTimerInterval,
              c.code == 0 ? c.interval : intervalBefore);
    // The ranges report the same bounds the setter enforces.
    const uint32_t range = Long(mme ? PROP_MME_PERIOD_RANGE : PROP_SMPU_PERIOD_RANGE);
    const uint16_t low = static_cast<uint16_t>(range & 0xFFFF);
    const uint16_t high = static_cast<uint16_t>(range >> 16);
    EXPECT_EQ(c.code == 0, c.value >= low && c.value <= high) << c.value;
    ASSERT_EQ(TaktorClose(kClient), 0);
  }
}

TEST_F(PropertiesTest, PlainValuesAreStoredAsGiven) {
  Open();
  EXPECT_EQ(TaktorSetLong(kClient, PROP_RESET_MASK_A, RESET_GS | RESET_ALL_CONTROLLERS), 0);
  EXPECT_EQ(TaktorSetLong(kClient, PROP_RESET_MASK_B, RESET_GM), 0);
  EXPECT_EQ(g_engine.portResetMask[0], static_cast<uint32_t>(RESET_GS | RESET_ALL_CONTROLLERS));
  EXPECT_EQ(g_engine.portResetMask[1], static_cast<uint32_t>(RESET_GM));
  EXPECT_EQ(TaktorSetLong(kClient, PROP_OPTION_MASK, 0xF0000005), 0);
  EXPECT_EQ(Long(PROP_OPTION_MASK), 0xF0000005u);  // unknown bits are kept
  EXPECT_EQ(g_engine.useNoteOffMsg8nxx40, 0);      // options take effect at the next start
  EXPECT_EQ(TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
  EXPECT_EQ(Word(PROP_SMPU_VIA_DEVICE_NAME), 0);
  EXPECT_EQ(TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, 0x100), 0);
  EXPECT_EQ(Word(PROP_SMPU_VIA_DEVICE_NAME), 1);
}

}  // namespace
}  // namespace taktor::test
