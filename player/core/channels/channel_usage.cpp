/*
 * Walks the chunks of a MIDI file and records, for each of 32 channels, the instrument in force at
 * the first note found. Every track is read with fresh program, bank and drum state, while the
 * result is shared by all tracks; a channel once marked as used is never overwritten. Damaged data
 * ends the current track early and keeps what was found up to there.
 */
#include "player/core/channels/channel_usage.h"

namespace taktor::player {
namespace {

constexpr uint8_t kMetaPort = 0x21;

uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The state of one port's 16 channels while a track is read.
struct PortState {
  uint8_t program[16];
  uint8_t bank[16];
  // One bit per channel, counted from 0: bit 9 is channel 10, the drum channel by default.
  uint16_t drums = 1u << 9;
};

// The channel of GS part block x (0: part 10, 1-9: parts 1-9, the rest 11-16).
int PartChannel(int block) {
  return block == 0 ? 9 : (block <= 9 ? block - 1 : block);
}

void Exclusive(PortState& port, const uint8_t* m, size_t n) {
  // F0 (length stripped) 41 dev 42 12 40 1x 15 map sum F7
  if (n >= 9 && m[0] == 0x41 && m[2] == 0x42 && m[3] == 0x12 && m[4] == 0x40 &&
      (m[5] & 0xF0) == 0x10 && m[6] == 0x15) {
    const auto bit = static_cast<uint16_t>(1u << PartChannel(m[5] & 0x0F));
    port.drums = m[7] != 0 ? static_cast<uint16_t>(port.drums | bit)
                           : static_cast<uint16_t>(port.drums & ~bit);
  } else if ((n >= 9 && m[0] == 0x41 && m[2] == 0x42 && m[3] == 0x12 && m[4] == 0x40 &&
              m[5] == 0x00 && m[6] == 0x7F) ||
             (n >= 4 && m[0] == 0x7E && m[2] == 0x09 && m[3] == 0x01)) {
    port.drums = 1u << 9;  // a GS reset or GM system on: channel 10 alone
  }
}

// Seven bits per byte, high bits first, the top bit meaning that more follow: 81 48 gives 1 * 128
// + 72 = 200. A fifth byte is refused, as the format allows four at most.
bool ReadVarLen(const uint8_t* p, size_t end, size_t& at, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) {
      return false;
    }
    const uint8_t b = p[at++];
    value = value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) {
      return true;
    }
  }
  return false;
}

void ReadTrack(const uint8_t* p, size_t at, size_t end, std::array<ChannelUse, 32>& use) {
  PortState ports[2];
  for (PortState& s : ports) {
    for (int c = 0; c < 16; ++c) {
      s.program[c] = s.bank[c] = 0xFF;
    }
  }
  int port = 0;
  uint8_t status = 0;
  while (at < end) {
    uint32_t delta = 0;
    if (!ReadVarLen(p, end, at, delta) || at >= end) {
      return;
    }
    // A data byte here means running status: the previous channel status stays in force.
    if (p[at] & 0x80) {
      status = p[at++];
    }
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
      const uint8_t type = status == 0xFF ? p[at++] : 0;
      uint32_t length = 0;
      if (at > end || !ReadVarLen(p, end, at, length) || length > end - at) {
        return;
      }
      if (status == 0xFF && type == kMetaPort && length >= 1) {
        // Only the lowest bit is used, which folds higher port numbers onto the two ports: port 2
        // counts as port 0.
        port = p[at] & 1;
      }
      if (status == 0xF0) {
        Exclusive(ports[port], p + at, length);
      }
      at += length;
      // Meta and exclusive events cancel running status; a data byte straight after one leaves
      // status at 0 and ends the track below.
      status = 0;
      continue;
    }
    const uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (status < 0x80 || at + size > end) {
      return;
    }
    const int c = status & 0x0F;
    PortState& s = ports[port];
    if (kind == 0xC0) {
      s.program[c] = p[at];
    } else if (kind == 0xB0 && p[at] == 0) {
      s.bank[c] = p[at + 1];
    } else if (kind == 0x90 && p[at + 1] != 0) {
      ChannelUse& u = use[port * 16 + c];
      if (!u.notes) {
        u = {true, s.program[c], s.bank[c], ((s.drums >> c) & 1) != 0};
      }
    }
    at += size;
  }
}

}  // namespace

std::array<ChannelUse, 32> ReadChannelUse(const uint8_t* smf, size_t n) {
  std::array<ChannelUse, 32> use{};
  if (n < 14 || Big32(smf) != 0x4D546864) {  // "MThd"
    return use;
  }
  size_t at = 8 + Big32(smf + 4);
  while (at + 8 <= n) {
    const uint32_t length = Big32(smf + at + 4);
    const size_t begin = at + 8;
    // A length that runs past the data is cut to what is there, so a truncated last track is still
    // read.
    const size_t end = length > n - begin ? n : begin + length;
    if (Big32(smf + at) == 0x4D54726B) {  // "MTrk"
      ReadTrack(smf, begin, end, use);
    }
    // Chunks of other types are stepped over by their length. end is at least at + 8, so the loop
    // always advances.
    at = end;
  }
  return use;
}

}  // namespace taktor::player
