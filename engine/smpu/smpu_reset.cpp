// The reset messages of play start as sequencer words: the same items as the MME pre-roll, one
// word pair a channel message, the system exclusive messages with the output in their first
// word, each GM or GS message followed by the driver's 300 ms pause. Written right after song
// preparation into the empty ring.
#include "engine/sequencer/reset.h"
#include "engine/sequencer/reset_channel_items.h"
#include "engine/smpu/smpu_path.h"

namespace taktor::engine {
namespace {

using reset_detail::PortWants;

class WordSink {
 public:
  explicit WordSink(uint16_t output) : output_(output) {}
  void Message(const uint8_t* bytes, uint16_t n) {
    SmpuPutWord(static_cast<uint16_t>((bytes[0] & 0xF0) << 8 | output_ << 4 | (bytes[0] & 0x0F)));
    SmpuPutWord(static_cast<uint16_t>(bytes[1] << 8 | (n > 2 ? bytes[2] : 0)));
  }
  // The S-MPU path tracks no sounding notes of its own.
  void NoteOff(uint8_t, uint8_t, uint8_t) {}
  void EndNoteOffRun() {}

 private:
  uint16_t output_;
};

void PutPause() {
  SmpuPutWord(SMPU_WORD_PAUSE);
  SmpuPutWord(SMPU_WORD_PAUSE_300MS);
}

// F00p, then the bytes after F0 two a word, the last padded with 00.
void PutSystemExclusive(uint16_t output, const uint8_t* bytes, uint16_t n) {
  SmpuPutWord(static_cast<uint16_t>(0xF000 | output));
  for (uint16_t i = 1; i < n; i += 2) {
    SmpuPutWord(static_cast<uint16_t>(bytes[i] << 8 | (i + 1 < n ? bytes[i + 1] : 0)));
  }
}

}  // namespace

void SmpuResetToRing(uint32_t items, int16_t value) {
  for (int slot = 0; slot < 2; ++slot) {
    const int16_t id = g_engine.portIds[slot];
    if (id == 0 || (slot == 1 && (id == g_engine.portIds[0] || !g_smpu.portBUsed))) {
      continue;
    }
    const auto output = static_cast<uint16_t>(id & 1);
    WordSink sink(output);
    reset_detail::WriteChannelItems(sink, slot, items & ~uint32_t{RESET_NOTE_OFFS}, value);
    if ((items & RESET_SYSTEM) != 0) {
      SmpuPutWord(static_cast<uint16_t>(0xFF00 | output));
      PutPause();
    }
    if ((items & RESET_ITEM_GM) != 0 && PortWants(slot, RESET_ITEM_GM)) {
      PutSystemExclusive(output, reset_detail::kGmSystemOn, sizeof reset_detail::kGmSystemOn);
      PutPause();
    }
    if ((items & RESET_ITEM_GS) != 0 && PortWants(slot, RESET_ITEM_GS)) {
      PutSystemExclusive(output, reset_detail::kGsReset, sizeof reset_detail::kGsReset);
      PutPause();
    }
  }
}

}  // namespace taktor::engine
