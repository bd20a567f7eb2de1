/*
 * Turns the delivered channel state into packed atomic words that other threads can copy without a
 * lock. A sequence number guards them: it is odd while words are being written and even when they
 * belong together, and a reader starts over until it sees the same even number before and after
 * its copy. Publishing does nothing unless view.changed is set, which a reset does before it
 * publishes.
 */
#include "engine/sequencer/channel_view.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/engine_state.h"

namespace taktor::engine {
namespace {

bool Bit(uint32_t mask, int channel) {
  return ((mask >> channel) & 1) != 0;
}

// Mute and solo come from the mix masks as they stand now, silenced from what delivery last took
// over, so a fresh mute can show before its channel counts as silent.
uint8_t Flags(const ChannelView& view, int port, int channel) {
  const MixControl& mix = g_engine.mix;
  uint8_t flags = 0;
  if (Bit(mix.channelMute[port].load(std::memory_order_relaxed), channel)) {
    flags |= TAKTOR_CHANNEL_MUTED;
  }
  if (Bit(mix.channelSolo[port].load(std::memory_order_relaxed), channel)) {
    flags |= TAKTOR_CHANNEL_SOLO;
  }
  if (Bit(view.silenced[port], channel)) {
    flags |= TAKTOR_CHANNEL_SILENT;
  }
  if (Bit(view.drums[port], channel)) {
    flags |= TAKTOR_CHANNEL_DRUMS;
  }
  return flags;
}

uint8_t NotesSounding(int port, int channel) {
  unsigned notes = 0;
  for (const uint8_t count : g_engine.noteCount[port][channel]) {
    notes += count;
  }
  // The sum gets 8 bits in the published word: 300 notes are shown as 255, where a plain cast
  // would show 44.
  return static_cast<uint8_t>(std::min(notes, 255u));
}

}  // namespace

void ResetChannelView() {
  ChannelView& view = g_engine.channelView;
  for (auto& port : view.channel) {
    for (DeliveredChannel& channel : port) {
      channel = DeliveredChannel{};
    }
  }
  view.drums[0] = view.drums[1] = kDrumChannel10;
  view.silenced[0] = view.silenced[1] = 0;
  view.changed = true;
  PublishChannelView();
}

void PublishChannelView() {
  ChannelView& view = g_engine.channelView;
  if (!view.changed) {
    return;
  }
  view.changed = false;
  const uint32_t sequence = view.sequence.load(std::memory_order_relaxed);
  // From 6 the number goes to 7 here and to 8 at the end; a plain load and store will do because
  // one thread at a time publishes.
  view.sequence.store(sequence + 1, std::memory_order_relaxed);
  // Every word is stored with release, so that a reader that sees it sees the odd sequence too
  // (no fences: the thread sanitizer does not follow them).
  view.playedTicks.store(g_engine.playedTicks.load(std::memory_order_relaxed),
                         std::memory_order_release);
  for (int port = 0; port < 2; ++port) {
    for (int c = 0; c < 16; ++c) {
      const DeliveredChannel& d = view.channel[port][c];
      const uint8_t volume = g_engine.lastVolume[port][c];
      std::atomic<uint32_t>* words = view.words[port][c];
      // Lowest byte first: program 5, bank 1 and 2 and 3 notes sounding give 0x03020105, which
      // ReadChannelView takes apart with the same shifts.
      words[0].store(uint32_t{d.program} | uint32_t{d.bankMsb} << 8 | uint32_t{d.bankLsb} << 16 |
                         uint32_t{NotesSounding(port, c)} << 24,
                     std::memory_order_release);
      words[1].store(uint32_t{d.velocity} | uint32_t{volume} << 8 | uint32_t{d.expression} << 16 |
                         uint32_t{Flags(view, port, c)} << 24,
                     std::memory_order_release);
      words[2].store(d.noteOns, std::memory_order_release);
    }
  }
  view.sequence.store(sequence + 2, std::memory_order_release);
}

void ReadChannelView(TaktorChannelSnapshot& out) {
  const ChannelView& view = g_engine.channelView;
  for (;;) {
    const uint32_t before = view.sequence.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      // Acquire loads: the sequence read after them cannot be read before them.
      out.playedTicks = view.playedTicks.load(std::memory_order_acquire);
      for (int port = 0; port < 2; ++port) {
        for (int c = 0; c < 16; ++c) {
          const std::atomic<uint32_t>* words = view.words[port][c];
          const uint32_t w0 = words[0].load(std::memory_order_acquire);
          const uint32_t w1 = words[1].load(std::memory_order_acquire);
          const uint32_t w2 = words[2].load(std::memory_order_acquire);
          // Port 1, channel 9 lands in entry 25.
          TaktorChannelState& s = out.channels[port * 16 + c];
          s.program = static_cast<uint8_t>(w0);
          s.bankMsb = static_cast<uint8_t>(w0 >> 8);
          s.bankLsb = static_cast<uint8_t>(w0 >> 16);
          s.notes = static_cast<uint8_t>(w0 >> 24);
          s.velocity = static_cast<uint8_t>(w1);
          s.volume = static_cast<uint8_t>(w1 >> 8);
          s.expression = static_cast<uint8_t>(w1 >> 16);
          s.flags = static_cast<uint8_t>(w1 >> 24);
          s.noteOns = static_cast<uint16_t>(w2);
          s.reserved = 0;
        }
      }
      // A changed number means that a publication began during the copy, so `out` may mix two
      // states and is filled again from the start.
      if (view.sequence.load(std::memory_order_relaxed) == before) {
        return;
      }
    }
    // The writer is inside one timer call's publication, a few microseconds.
    std::this_thread::yield();
  }
}

}  // namespace taktor::engine
