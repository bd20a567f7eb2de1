// The MME path's side of a track's turn: MIDI bytes go into the staging block of the track's
// port, tempo records into its ring, and measure ends into the instant being written. Runs
// where FillStep runs; allocates nothing.
#include <algorithm>

#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/loop_fade.h"
#include "engine/sequencer/output_ring.h"
#include "engine/sequencer/track_commands.h"

namespace taktor::engine::interpreter_detail {
namespace {

// Every event may put a tempo record into the ring of the track's port.
constexpr uint16_t kEventRingRoom = 3;
// The bank select pair and the program change: 3 + 3 + 2 bytes without running status.
constexpr uint16_t kBankAndProgramBytes = 8;

uint8_t Status(const TrackState& track, uint8_t kind) {
  return static_cast<uint8_t>(kind | (track.channel & 0x0F));
}

class RingTrackOutput final : public TrackOutput {
 public:
  explicit RingTrackOutput(Instant& instant) : instant_(instant) {}

  bool EventRoom(const TrackState& track) override {
    return RingEnsure(*g_engine.outputRing[track.port], kEventRingRoom);
  }

  bool ChannelMessage(const TrackState& track, uint8_t kind, uint8_t d1) override {
    const uint8_t status = Status(track, kind);
    if (!EnsureChannelRoom(track.port, status, 1)) {
      return false;
    }
    BlockChannelMessage(track.port, status, d1);
    return true;
  }

  bool ChannelMessage(const TrackState& track, uint8_t kind, uint8_t d1, uint8_t d2) override {
    const uint8_t status = Status(track, kind);
    if (!EnsureChannelRoom(track.port, status, 2)) {
      return false;
    }
    if (kind == 0xB0 && d1 == 7) {
      d2 = LoopFadeVolume(track.port, track.channel, d2);
    }
    BlockChannelMessage(track.port, status, d1, d2);
    return true;
  }

  bool BankAndProgramRoom(const TrackState& track) override {
    return EnsureBlockRoom(track.port, kBankAndProgramBytes);
  }

  bool Exclusive(const TrackState& track, const uint8_t* message, uint16_t n) override {
    if (!EnsureBlockRoom(track.port, n)) {
      return false;
    }
    BlockExclusive(track.port, message, n);
    return true;
  }

  void TempoChange(const TrackState& track, uint8_t ratio, uint8_t step) override {
    RingPut3(track.port, REC_TEMPO, ratio, step);
  }

  // The measure before it counts too: the track's counter stood there when its turn began.
  void MeasureEnded(uint16_t measure) override {
    const auto before = static_cast<uint16_t>(measure - 1);
    instant_.maxMeasure = std::max({instant_.maxMeasure, measure, before});
    instant_.measureEnded = true;
  }

  uint32_t LoopStartTick() const override { return g_engine.loopLimit.step; }

 private:
  Instant& instant_;
};

}  // namespace

void RunTrackTurn(TrackState& track, Instant& instant) {
  g_engine.stagingBuffer[0]->runningStatus = -1;
  g_engine.stagingBuffer[1]->runningStatus = -1;
  RingTrackOutput out(instant);
  if (!RunTrackEvents(track, out)) {
    instant.ok = false;
  }
}

}  // namespace taktor::engine::interpreter_detail
