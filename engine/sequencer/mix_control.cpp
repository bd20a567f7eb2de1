/*
 * Decides, from the client's mix settings and the song's drum channels, whether a note sounds and
 * how far it is transposed. Exclusive messages keep the drum masks current, and MixTranspose reads
 * them to leave drums at their written pitch. A changed mix generation triggers one pass over the
 * queued note-offs, using the same mute test as new notes.
 */
#include "engine/sequencer/mix_control.h"

#include "engine/sequencer/interpreter_detail.h"

namespace taktor::engine {
namespace {

bool Bit(uint32_t mask, int channel) {
  return ((mask >> channel) & 1) != 0;
}

// The channel (0..15) of GS part block x: block 0 is part 10, blocks 1..9 parts 1..9, the rest
// parts 11..16.
int PartChannel(int block) {
  if (block == 0) {
    return 9;
  }
  return block <= 9 ? block - 1 : block;
}

bool IsGsReset(const uint8_t* m, uint16_t n) {
  return n >= 11 && m[1] == 0x41 && m[3] == 0x42 && m[4] == 0x12 && m[5] == 0x40 && m[6] == 0x00 &&
         m[7] == 0x7F;
}

bool IsGmSystemOn(const uint8_t* m, uint16_t n) {
  return n >= 6 && m[1] == 0x7E && m[3] == 0x09 && m[4] == 0x01;
}

}  // namespace

bool NoteMuted(const TrackState& track, int port, int channel) {
  const MixControl& mix = g_engine.mix;
  if ((mix.trackMute.load(std::memory_order_relaxed) & track.trackBit) != 0) {
    return true;
  }
  if (mix.channelsAtDelivery) {
    return false;  // the timer service drops the channel's notes as they go out
  }
  // Tested before solo, so a channel both muted and soloed stays silent.
  if (Bit(mix.channelMute[port].load(std::memory_order_relaxed), channel)) {
    return true;
  }
  const uint32_t soloA = mix.channelSolo[0].load(std::memory_order_relaxed);
  const uint32_t soloB = mix.channelSolo[1].load(std::memory_order_relaxed);
  // A solo on either port counts for both: with only channel 0 of port 0 soloed, channel 0 of port
  // 1 is silenced too.
  return (soloA | soloB) != 0 && !Bit(port == 0 ? soloA : soloB, channel);
}

int MixTranspose(const TrackState& track) {
  if (track.rhythmTrack || Bit(g_engine.mix.drumChannels[track.port & 1], track.channel & 0x0F)) {
    return 0;
  }
  return g_engine.mix.transpose.load(std::memory_order_relaxed);
}

void NoteDrumExclusive(int port, const uint8_t* m, uint16_t n) {
  ApplyDrumExclusive(g_engine.mix.drumChannels[port & 1], m, n);
}

void ApplyDrumExclusive(uint16_t& drums, const uint8_t* m, uint16_t n) {
  if (n < 6 || m[0] != 0xF0) {
    return;
  }
  if (IsGsReset(m, n) || IsGmSystemOn(m, n)) {
    drums = kDrumChannel10;
    return;
  }
  // F0 41 dev 42 12 40 1x 15 map sum F7: map 0 is a normal part, 1 and 2 the drum maps.
  if (n < 11 || m[1] != 0x41 || m[3] != 0x42 || m[4] != 0x12 || m[5] != 0x40 ||
      (m[6] & 0xF0) != 0x10 || m[7] != 0x15) {
    return;
  }
  // For F0 41 10 42 12 40 11 15 01, block 1 is channel 0, so bit 0 is set; a map byte of 0 would
  // clear it.
  const auto bit = static_cast<uint16_t>(1u << PartChannel(m[6] & 0x0F));
  drums = m[8] != 0 ? static_cast<uint16_t>(drums | bit) : static_cast<uint16_t>(drums & ~bit);
}

void SilenceMutedNotes() {
  MixControl& mix = g_engine.mix;
  const uint32_t generation = mix.generation.load(std::memory_order_acquire);
  if (generation == mix.seenGeneration) {
    return;
  }
  // Noted with the value read before the sweep, so a change arriving during the sweep still
  // differs at the next call and starts another.
  mix.seenGeneration = generation;
  interpreter_detail::ForEachQueuedNoteOff([](TrackState& track, PendingNoteOff& entry) {
    if (NoteMuted(track, entry.port, entry.channel)) {
      interpreter_detail::ScheduleNoteOff(track, entry, 0);
    }
  });
}

}  // namespace taktor::engine
