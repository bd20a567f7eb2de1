// Random songs of legal size, made of any commands in any order (loops and same-measure
// references that may lead anywhere, exclusive data of any length, channel changes, tempo
// changes, markers, unknown commands), loaded, prepared and written out by FillStep with a
// draining consumer. Under the address and undefined-behaviour sanitizers this finds reads
// past a track's end and overflows; the stream itself is checked for what must hold for every
// song, and a consumer that lags behind must receive the same MIDI messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "engine/engine_state.h"
#include "engine/song/song_prepare.h"
#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"
#include "tests/support/song_dice.h"

namespace taktor::test {
namespace {

using engine::g_engine;

constexpr int kSongs = 250;
constexpr int kEagerCalls = 3000;
constexpr size_t kMaxRecordsToCompare = 20000;

// What holds for the stream of every song, finished or not.
void ExpectSoundStream(const RunResult& result, const RingDrain& drain) {
  EXPECT_EQ(drain.Tick(0), drain.Tick(1)) << "both ports get the same step delays";
  for (const OutputEntry& e : result.entries) {
    if (e.kind == EntryKind::kMidi) {
      EXPECT_GT(e.bytes.size(), 0u);
      EXPECT_LE(e.bytes.size(), engine::kBlockDataSize);
    }
  }
}

// A written-out song leaves no note sounding: every note-on has its note-off.
void ExpectNotesReleased(const std::vector<TimedMessage>& messages) {
  std::map<std::tuple<int, int, int>, int> sounding;
  for (const TimedMessage& m : messages) {
    if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes.size() == 3) {
      sounding[{m.port, m.bytes[0] & 0x0F, m.bytes[1]}] += m.bytes[2] != 0 ? 1 : -1;
    }
  }
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "port " << std::get<0>(note) << " channel " << std::get<1>(note)
                        << " key " << std::get<2>(note);
  }
}

// The messages of each instant and port, in an order of their own: a track that waits for
// room lets the tracks after it write first, so only the order inside an instant may differ.
std::vector<TimedMessage> ByInstant(std::vector<TimedMessage> messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const TimedMessage& a, const TimedMessage& b) {
                     return std::tie(a.tick, a.port, a.bytes) < std::tie(b.tick, b.port, b.bytes);
                   });
  return messages;
}

TEST_F(InterpreterTest, RandomSongsPlayWithoutFaultAndAlikeForAnyConsumer) {
  SongDice dice(20240611u);
  int finished = 0;
  for (int i = 0; i < kSongs; ++i) {
    SCOPED_TRACE(testing::Message() << "song " << i);
    const SongBuilder song = dice.Song();
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song, "random"));
    const RunResult eager = Run(kEagerCalls);
    ExpectSoundStream(eager, drain_);
    if (!eager.finished) {
      continue;  // plays on (an endless loop); bounded here
    }
    ++finished;
    const std::vector<TimedMessage> messages = SplitMessages(eager.entries);
    ExpectNotesReleased(messages);

    // Again with a consumer that takes eight records of each ring per call. A song whose
    // stream is dominated by a track spinning without time until it is stopped would only
    // take long here; the eager run has checked it.
    const size_t records = drain_.Records(0).size() + drain_.Records(1).size();
    if (records > kMaxRecordsToCompare) {
      continue;
    }
    engine::PrepareSong();
    drain_ = RingDrain();
    const RunResult lagging = Run(static_cast<int>(4 * eager.calls + records / 4 + 100), {1, 8});
    ExpectSoundStream(lagging, drain_);
    ASSERT_TRUE(lagging.finished);
    EXPECT_EQ(ByInstant(SplitMessages(lagging.entries)), ByInstant(messages));
    if (HasFailure()) {
      return;  // one song's report is enough
    }
  }
  // The dice must make songs that end, or the comparison above tests nothing.
  EXPECT_GT(finished, kSongs / 2);
}

}  // namespace
}  // namespace taktor::test
