// The S-MPU path's side of a track's turn: every message is written as sequencer words into the
// word ring. Before every event 4 words must be free; the longer messages check their own room.
// Runs where SmpuFillStep runs; allocates nothing.
#include "engine/smpu/smpu_track_turn.h"

#include "engine/sequencer/loop_fade.h"
#include "engine/sequencer/track_commands.h"
#include "engine/smpu/smpu_path.h"

namespace taktor::engine::smpu_detail {
namespace {

constexpr uint16_t kEventRoom = 4;
constexpr uint16_t kBankAndProgramRoom = 6;

uint16_t PortChannel(const TrackState& track) {
  return static_cast<uint16_t>(track.port << 4 | (track.channel & 0x0F));
}

// The first word holds the status kind above port and channel, the second the two data bytes. A
// note-on with key 60 and velocity 100 on port 1, channel 3 becomes 0x9013, 0x3C64.
void PutPair(uint16_t kind, const TrackState& track, uint8_t d1, uint8_t d2) {
  SmpuPutWord(static_cast<uint16_t>(kind << 8 | PortChannel(track)));
  SmpuPutWord(static_cast<uint16_t>(d1 << 8 | d2));
}

class WordTrackOutput final : public TrackOutput {
 public:
  bool EventRoom(const TrackState& /*track*/) override { return SmpuFreeWords() >= kEventRoom; }

  // Channel messages fit in the room of the event.
  bool ChannelMessage(const TrackState& track, uint8_t kind, uint8_t d1) override {
    PutPair(kind, track, d1, 0);
    return true;
  }

  bool ChannelMessage(const TrackState& track, uint8_t kind, uint8_t d1, uint8_t d2) override {
    if (kind == 0xB0 && d1 == 7) {
      d2 = LoopFadeVolume(track.port, track.channel, d2);
    }
    PutPair(kind, track, d1, d2);
    return true;
  }

  bool BankAndProgramRoom(const TrackState& /*track*/) override {
    return SmpuFreeWords() >= kBankAndProgramRoom;
  }

  bool Exclusive(const TrackState& track, const uint8_t* message, uint16_t n) override {
    if (SmpuFreeWords() < SmpuExclusiveRoom(n)) {
      return false;
    }
    SmpuPutExclusive(PortChannel(track), message, n);
    return true;
  }

  // At once, or gliding one ratio step per song step inside the waits.
  void TempoChange(const TrackState& /*track*/, uint8_t ratio, uint8_t step) override {
    g_engine.tempoTarget.store(ratio, std::memory_order_relaxed);
    g_engine.tempoStep.store(step, std::memory_order_relaxed);
    if (step == 0) {
      g_engine.tempoRatio.store(ratio, std::memory_order_relaxed);
      g_engine.tempoTarget.store(0, std::memory_order_relaxed);
      SmpuTempoNow(ratio);
    }
  }

  void MeasureEnded(uint16_t measure) override {
    if (measure > g_smpu.maxMeasure) {
      g_smpu.maxMeasure = measure;
    }
    g_smpu.measurePending = 1;
  }

  // The loop limit belongs to offline rendering, which runs the MME path.
  uint32_t LoopStartTick() const override { return g_engine.loopLimit.step; }
};

}  // namespace

bool RunSmpuTrackTurn(TrackState& track) {
  WordTrackOutput out;
  return RunTrackEvents(track, out);
}

}  // namespace taktor::engine::smpu_detail
