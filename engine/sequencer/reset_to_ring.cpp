// The reset messages as a timed pre-roll: written into both output rings right after song
// preparation, before the timer starts, so that the timer service plays them (and their pauses)
// ahead of the song. Runs on the application's thread.
#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/sequencer/output_ring.h"
#include "engine/sequencer/reset.h"
#include "engine/sequencer/reset_channel_items.h"

namespace taktor::engine {
namespace {

using reset_detail::PortWants;

// Pauses after the messages that make an instrument busy for a while, and after the rest.
constexpr uint16_t kLongPauseMs = 300;
constexpr uint16_t kShortPauseMs = 10;
// Room kept free behind the blocks for the delay and pre-roll end records that follow them.
constexpr size_t kTrailingRecordRoom = 64;

// One MIDI block record written in place at the ring's write index; the write index moves past
// it only when it is closed, with all its bytes in place.
class RingBlockWriter {
 public:
  explicit RingBlockWriter(OutputRing& ring) : ring_(ring) { Open(); }

  void Message(const uint8_t* bytes, uint16_t n) {
    Put(bytes, n);
    runningStatus_ = -1;
  }
  void NoteOff(uint8_t status, uint8_t key, uint8_t velocity) {
    if (runningStatus_ != status) {
      Put(&status, 1);
      runningStatus_ = status;
    }
    const uint8_t pair[] = {key, velocity};
    Put(pair, 2);
  }
  void EndNoteOffRun() { runningStatus_ = -1; }

  uint16_t Count() const { return count_; }

  // Writes the record's type and length and advances the write index past it.
  void Close() {
    uint8_t* record = ring_.data + start_;
    record[0] = REC_MIDI_BLOCK;
    WriteU16(record + 1, count_);
    std::memset(record + 3, 0, kBlockHeaderSize - 3);
    ring_.write.store(static_cast<uint16_t>((start_ + kBlockHeaderSize + count_) % kRingDataSize),
                      std::memory_order_release);
  }
  // Starts a new block at the current write index.
  void Open() {
    start_ = ring_.write.load(std::memory_order_relaxed);
    count_ = 0;
    runningStatus_ = -1;
    const size_t used = start_ + kBlockHeaderSize + kTrailingRecordRoom;
    capacity_ = used < kRingDataSize ? static_cast<uint16_t>(kRingDataSize - used) : 0;
  }

 private:
  // The pre-roll follows an empty ring, so it always fits; bytes beyond the ring's end (only
  // conceivable with absurd note counts) are dropped rather than written past it.
  void Put(const uint8_t* bytes, uint16_t n) {
    if (count_ + n > capacity_) {
      return;
    }
    std::memcpy(ring_.data + start_ + kBlockHeaderSize + count_, bytes, n);
    count_ = static_cast<uint16_t>(count_ + n);
  }

  OutputRing& ring_;
  uint16_t start_ = 0;
  uint16_t count_ = 0;
  uint16_t capacity_ = 0;
  int16_t runningStatus_ = -1;
};

void AppendPause(int port, uint16_t ms) {
  RingPut3Word(port, REC_PREROLL_DELAY, ms);
}

struct PortMessage {
  uint32_t bit;
  const uint8_t* bytes;
  uint16_t n;
};

}  // namespace

void ResetToRing(uint32_t items, int16_t value, const ResetPorts& ports) {
  const PortMessage portMessages[] = {
      {RESET_SYSTEM, reset_detail::kSystemReset, sizeof(reset_detail::kSystemReset)},
      {RESET_ITEM_GM, reset_detail::kGmSystemOn, sizeof(reset_detail::kGmSystemOn)},
      {RESET_ITEM_GS, reset_detail::kGsReset, sizeof(reset_detail::kGsReset)},
  };
  uint32_t delayMs[2] = {0, 0};
  for (int port = 0; port < 2; ++port) {
    if (!ports.Takes(port) || g_engine.outputRing[port] == nullptr) {
      continue;
    }
    RingBlockWriter block(*g_engine.outputRing[port]);
    reset_detail::WriteChannelItems(block, port, items, value);
    for (const PortMessage& message : portMessages) {
      if ((items & message.bit) == 0 || !PortWants(port, message.bit)) {
        continue;
      }
      block.Message(message.bytes, message.n);
      block.Close();
      AppendPause(port, kLongPauseMs);
      delayMs[port] += kLongPauseMs;
      block.Open();
    }
    if (block.Count() > 0) {
      block.Close();
      AppendPause(port, kShortPauseMs);
      delayMs[port] += kShortPauseMs;
    }
  }
  // Both rings must take equally long to play through the pre-roll, so that both ports reach
  // their pre-roll end in the same timer call. A port that shares port A's device (or has none)
  // gets a single pause of the whole length.
  const uint32_t maxDelayMs = std::max(delayMs[0], delayMs[1]);
  for (int port = 0; port < 2; ++port) {
    if (delayMs[port] != maxDelayMs && g_engine.outputRing[port] != nullptr) {
      AppendPause(port, static_cast<uint16_t>(maxDelayMs - delayMs[port]));
    }
  }
}

}  // namespace taktor::engine
