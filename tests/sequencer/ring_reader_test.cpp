// The one reader of the output rings, as the timer service and offline rendering use it: which
// records it hands over while the countdown says they are due, and where it stops.
#include "engine/sequencer/ring_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace taktor::engine {
namespace {

// Writes records into a ring of its own, from index `at`.
class RingWriter {
 public:
  // Both indexes start at `at`, so the ring is empty wherever it begins. A start near the end of
  // the data lets a test place records around the wrap.
  explicit RingWriter(uint16_t at = 0) : ring_(std::make_unique<OutputRing>()), at_(at) {
    ring_->read.store(at);
    ring_->write.store(at);
  }
  // The type byte and the value are in place before Advance publishes the new write index.
  RingWriter& Put3(uint8_t type, uint16_t value) {
    ring_->data[at_] = type;
    WriteU16(ring_->data + at_ + 1, value);
    return Advance(3);
  }
  RingWriter& Put1(uint8_t type) {
    ring_->data[at_] = type;
    return Advance(1);
  }
  // The header states `claimed` unless that is 0xFFFF, which stands for the real size. The write
  // index moves by the bytes really copied, whatever the header says. The copy does not wrap, so
  // the caller must leave room for header and data before the ring's end.
  RingWriter& Block(std::vector<uint8_t> bytes, uint16_t claimed = 0xFFFF) {
    ring_->data[at_] = REC_MIDI_BLOCK;
    WriteU16(ring_->data + at_ + 1,
             claimed != 0xFFFF ? claimed : static_cast<uint16_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), ring_->data + at_ + kBlockHeaderSize);
    return Advance(static_cast<uint16_t>(kBlockHeaderSize + bytes.size()));
  }
  // The marker sends the reader back to index 0, so no record has to be split over the ring's end.
  RingWriter& Wrap() {
    ring_->data[at_] = REC_WRAP;
    at_ = 0;
    ring_->write.store(at_);
    return *this;
  }
  OutputRing& Ring() { return *ring_; }

 private:
  RingWriter& Advance(uint16_t n) {
    at_ = static_cast<uint16_t>((at_ + n) % kRingDataSize);
    ring_->write.store(at_);
    return *this;
  }
  std::unique_ptr<OutputRing> ring_;
  uint16_t at_;
};

// Writes down what the reader hands over, one word a record.
class Script final : public RingRecordActions {
 public:
  // Without a refill_ the answer is false and the reading ends. With one, its result tells the
  // reader whether there is more to read.
  bool Dry(int, uint16_t) override {
    said_ += "dry ";
    return refill_ != nullptr && refill_();
  }
  void Block(int, uint16_t, const uint8_t* bytes, uint16_t n) override {
    // The first byte is looked at only when there is one. A block of 0x90, 60, 100 is written down
    // as "block3:144".
    said_ += "block" + std::to_string(n) + (n > 0 ? ":" + std::to_string(bytes[0]) : "") + " ";
  }
  void Tempo(uint8_t ratio, uint8_t perTick) override {
    said_ += "tempo" + std::to_string(ratio) + "/" + std::to_string(perTick) + " ";
  }
  void Measure(uint16_t measure) override { said_ += "measure" + std::to_string(measure) + " "; }
  std::string said_;
  std::function<bool()> refill_;
};

// Names instead of enum values let a failed comparison show which end was reached.
const char* EndName(RingReadEnd end) {
  switch (end) {
    case RingReadEnd::kWaiting:
      return "waiting";
    case RingReadEnd::kPreRollEnd:
      return "pre-roll end";
    case RingReadEnd::kDry:
      return "dry";
    case RingReadEnd::kStreamEnd:
      return "stream end";
  }
  return "?";
}

TEST(RingReaderTest, SongRecordsAreReadWhileDueAcrossTheWrap) {
  RingWriter w(static_cast<uint16_t>(kRingDataSize - 60));
  // The shift binds before the or, so the tempo value is 0x0240: ratio 64 in the low byte, 2 per
  // tick in the high byte.
  w.Block({0x90, 60, 100}).Wrap().Put3(REC_TEMPO, 64 | 2 << 8).Put3(REC_MEASURE, 2);
  w.Put3(REC_STEP_DELAY, 3).Block({0x80, 60, 0});
  Script s;
  uint16_t read = w.Ring().read.load();
  int32_t countdown = 0;
  // A countdown of 0 means due now. The reader goes through the block, the wrap, the tempo and the
  // measure, then adds the delay of 3 and leaves the second block unread.
  EXPECT_STREQ(EndName(ReadSongRecords(0, w.Ring(), read, countdown, s)), "waiting");
  EXPECT_EQ(s.said_, "block3:144 tempo64/2 measure2 ");
  EXPECT_EQ(countdown, 3) << "the step delay is added";
  // Stands for three steps passing, which makes the block behind the delay due.
  countdown -= 3;
  s.said_.clear();
  EXPECT_STREQ(EndName(ReadSongRecords(0, w.Ring(), read, countdown, s)), "dry");
  EXPECT_EQ(s.said_, "block3:128 dry ") << "a dry ring stops the reading unless refilled";
  EXPECT_EQ(read, w.Ring().write.load());
}

TEST(RingReaderTest, PreRollRecordsStopAtTheirEnd) {
  RingWriter w;
  w.Block({0xB0, 7, 0}).Put3(REC_PREROLL_DELAY, 10).Block({0xB0, 7, 127}).Put1(REC_PREROLL_END);
  w.Put3(REC_STEP_DELAY, 1);
  Script s;
  uint16_t read = 0;
  int32_t countdown = 0;
  EXPECT_STREQ(EndName(ReadPreRollRecords(0, w.Ring(), read, countdown, s)), "waiting");
  EXPECT_EQ(countdown, 10) << "milliseconds";
  // The ten milliseconds have passed, so the second block and the end record are due.
  countdown = 0;
  EXPECT_STREQ(EndName(ReadPreRollRecords(0, w.Ring(), read, countdown, s)), "pre-roll end");
  EXPECT_EQ(s.said_, "block3:176 block3:176 ");
  // The read index has moved past the one-byte end record, so the song reader can start right
  // there.
  EXPECT_EQ(w.Ring().data[read], REC_STEP_DELAY) << "the song's records are left for the song";
}

TEST(RingReaderTest, RecordsThatDoNotBelongEndTheStreamWhereTheyStand) {
  struct Case {
    const char* name;
    bool preRoll;
    uint8_t type;
  };
  const Case cases[] = {
      {"a step delay in the pre-roll", true, REC_STEP_DELAY},
      {"a tempo record in the pre-roll", true, REC_TEMPO},
      {"a pre-roll delay in the song", false, REC_PREROLL_DELAY},
      {"a pre-roll end in the song", false, REC_PREROLL_END},
      {"an unknown record", false, 0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RingWriter w;
    // Three bytes are written even for a pre-roll end, which takes one elsewhere. The type alone
    // makes the reader stop.
    w.Put3(c.type, 1);
    Script s;
    uint16_t read = 0;
    int32_t countdown = 0;
    const RingReadEnd end = c.preRoll ? ReadPreRollRecords(0, w.Ring(), read, countdown, s)
                                      : ReadSongRecords(0, w.Ring(), read, countdown, s);
    EXPECT_STREQ(EndName(end), "stream end");
    EXPECT_EQ(read, 0) << "the record is not passed";
    EXPECT_EQ(s.said_, "");
  }
  // A block whose length runs past the ring's end is damaged: nothing of it goes out.
  RingWriter w(static_cast<uint16_t>(kRingDataSize - 50));
  w.Block({0x90, 60, 100}, 10);
  Script s;
  uint16_t read = w.Ring().read.load();
  int32_t countdown = 0;
  EXPECT_STREQ(EndName(ReadSongRecords(0, w.Ring(), read, countdown, s)), "stream end");
  EXPECT_EQ(s.said_, "");
}

TEST(RingReaderTest, ADryRingThatIsRefilledReadsOn) {
  RingWriter w;
  Script s;
  int refills = 0;
  s.refill_ = [&] {
    // The count is 0 on the first call, which adds a block, and 1 on the second, which gives up.
    // That bounds the reading to one refill.
    if (refills++ > 0) {
      return false;
    }
    w.Block({0x90, 64, 90});
    return true;
  };
  uint16_t read = 0;
  int32_t countdown = 0;
  EXPECT_STREQ(EndName(ReadSongRecords(0, w.Ring(), read, countdown, s)), "dry");
  EXPECT_EQ(s.said_, "dry block3:144 dry ");
}

TEST(RingReaderTest, GlideMovesTheRatioAStepATickUntilItsTarget) {
  int target = 70;
  // One tick at 2 a tick gives 64 + 2 = 66. The target is not reached, so it stays set for the
  // next call.
  EXPECT_EQ(GlideTempoRatio(64, target, 2, 1), 66);
  EXPECT_EQ(target, 70);
  // Ten ticks would give 66 + 20 = 86, so the ratio is held at 70. The target is passed by
  // reference and cleared to 0, which means no glide.
  EXPECT_EQ(GlideTempoRatio(66, target, 2, 10), 70) << "stops at the target";
  EXPECT_EQ(target, 0) << "no change under way any more";
  target = 60;
  EXPECT_EQ(GlideTempoRatio(64, target, 3, 1), 61);
  // A full step would give 58, below the target of 60. The same clamp works downwards.
  EXPECT_EQ(GlideTempoRatio(61, target, 3, 1), 60) << "the last step is shorter";
  EXPECT_EQ(target, 0);
  EXPECT_EQ(GlideTempoRatio(64, target, 3, 5), 64) << "without a target nothing moves";
}

}  // namespace
}  // namespace taktor::engine
