/*
 * Filters the notes of silenced channels out of blocks on their way to the MIDI output.
 * BeginMixAtDelivery must run first, since ApplyMixAtDelivery returns at once until
 * channelsAtDelivery is set. From then on a new mix generation renews the silenced masks, which
 * MixedBlock reads for each block. Releasing notes and filtering share view.scratch, so a filtered
 * block holds only until the next use of either.
 */
#include "engine/sequencer/delivery_mix.h"

#include <atomic>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/sequencer/reset.h"

namespace taktor::engine {
namespace {

// The channels of `port` whose notes are dropped: muted ones, and while any channel of either
// port is soloed, every channel not soloed.
uint16_t SilencedChannels(int port) {
  const MixControl& mix = g_engine.mix;
  const uint32_t mute = mix.channelMute[port].load(std::memory_order_relaxed);
  const uint32_t soloA = mix.channelSolo[0].load(std::memory_order_relaxed);
  const uint32_t soloB = mix.channelSolo[1].load(std::memory_order_relaxed);
  const uint32_t solo = port == 0 ? soloA : soloB;
  // With only channel 0 of port 0 soloed, this silences channels 1 to 15 there and all 16 on port
  // 1; a muted channel stays silent even when soloed.
  const uint32_t unsoloed = (soloA | soloB) != 0 ? ~solo : 0;
  return static_cast<uint16_t>((mute | unsoloed) & 0xFFFF);
}

void Send(int port, const uint8_t* bytes, uint16_t n) {
  platform::MidiHeader* header = g_engine.midiHeaderBlock;
  if (header != nullptr) {
    header->dueUs = 0;  // at once
  }
  SendLongMessage(g_engine.midiOutHandle[port], header, bytes, n);
}

// Note-offs for every note the channel has sounding, in blocks of at most the block size.
void ReleaseChannel(int port, int channel) {
  uint8_t* out = g_engine.channelView.scratch;
  const auto status = static_cast<uint8_t>(g_engine.noteOffStatus | channel);
  uint16_t n = 0;
  out[n++] = status;
  uint8_t* counts = g_engine.noteCount[port][channel];
  for (int key = 0; key < 128; ++key) {
    // A key struck twice without a release needs two note-offs, one per count.
    for (int m = counts[key]; m > 0; --m) {
      if (n + 2u > kBlockDataSize) {
        Send(port, out, n);
        n = 0;
        // Each block is sent as a message of its own, so it starts with the status byte again; the
        // pairs after it rely on running status.
        out[n++] = status;
      }
      out[n++] = static_cast<uint8_t>(key);
      out[n++] = g_engine.noteOffVelocity;
    }
    counts[key] = 0;
  }
  if (n > 1) {
    Send(port, out, n);
  }
}

bool IsStatus(uint8_t b) {
  return (b & 0x80) != 0;
}

}  // namespace

void BeginMixAtDelivery() {
  MixControl& mix = g_engine.mix;
  ChannelView& view = g_engine.channelView;
  mix.channelsAtDelivery = true;
  // Loaded before the masks, so a generation bumped from here on differs from seenGeneration and
  // makes the next ApplyMixAtDelivery read them again.
  view.seenGeneration = mix.generation.load(std::memory_order_acquire);
  view.silenced[0] = SilencedChannels(0);
  view.silenced[1] = SilencedChannels(1);
  view.changed = true;
}

void ApplyMixAtDelivery() {
  MixControl& mix = g_engine.mix;
  ChannelView& view = g_engine.channelView;
  if (!mix.channelsAtDelivery) {
    return;
  }
  const uint32_t generation = mix.generation.load(std::memory_order_acquire);
  if (generation == view.seenGeneration) {
    return;
  }
  view.seenGeneration = generation;
  view.changed = true;
  for (int port = 0; port < 2; ++port) {
    const uint16_t silenced = SilencedChannels(port);
    // Going from 0x0003 to 0x0006 yields 0x0004: only channel 2 is released, as channel 1 was
    // silent already.
    const auto newly = static_cast<uint16_t>(silenced & ~view.silenced[port]);
    view.silenced[port] = silenced;
    for (int channel = 0; channel < 16; ++channel) {
      if (((newly >> channel) & 1) != 0) {
        ReleaseChannel(port, channel);
      }
    }
  }
}

const uint8_t* MixedBlock(int port, const uint8_t* bytes, uint16_t& n) {
  ChannelView& view = g_engine.channelView;
  const uint16_t silenced = view.silenced[port];
  if (silenced == 0 || n > kBlockDataSize) {
    return bytes;
  }
  n = DropSilencedNotes(bytes, n, silenced, view.scratch);
  return view.scratch;
}

uint16_t DropSilencedNotes(const uint8_t* bytes, uint16_t n, uint16_t silenced, uint8_t* out) {
  uint16_t o = 0;
  uint8_t status = 0;     // of the message being read; 0: none (data is copied as it is)
  uint8_t outStatus = 0;  // the running status of what was written
  uint16_t i = 0;
  while (i < n) {
    const uint8_t b = bytes[i];
    if (IsStatus(b)) {
      if (b >= 0xF0) {
        // System messages (exclusives with their data) go as they are and end running status.
        out[o++] = b;
        ++i;
        // With status 0 the data bytes that follow are copied one by one, and the next channel
        // message kept writes its status again.
        status = outStatus = 0;
        continue;
      }
      status = b;
      ++i;
      continue;
    }
    const uint8_t kind = status & 0xF0;
    const uint16_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (status == 0 || i + size > n) {
      out[o++] = b;
      ++i;
      continue;
    }
    const bool note = kind == 0x80 || kind == 0x90;
    if (!note || ((silenced >> (status & 0x0F)) & 1) == 0) {
      // With channel 0 silenced, 91 40 64 90 3C 64 91 43 64 becomes 91 40 64 43 64: the dropped
      // note leaves the running status in force.
      if (outStatus != status) {
        out[o++] = status;
        outStatus = status;
      }
      std::memcpy(out + o, bytes + i, size);
      o = static_cast<uint16_t>(o + size);
    }
    i = static_cast<uint16_t>(i + size);
  }
  return o;
}

}  // namespace taktor::engine
