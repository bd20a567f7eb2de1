/*
 * Condenses MIDI messages into the state they leave behind, so that a later point of a song can be
 * taken up without replaying everything before it. Track folds each channel message into one
 * record per port and channel, where a newer value replaces the older, and keeps exclusive
 * messages whole and in order. AppendTo writes the exclusives first, then what AppendChannelChase
 * makes of each channel. Messages have to be tracked in song order, because bank, program and
 * parameter selection depend on what came before. A value that never came stays unset and yields
 * no output.
 */
#include "engine/sequencer/channel_chase.h"

#include <algorithm>
#include <cstddef>

namespace taktor::engine {
namespace {

constexpr uint8_t kBankMsb = 0, kBankLsb = 32, kDataMsb = 6, kDataLsb = 38;
constexpr uint8_t kNrpnLsb = 98, kNrpnMsb = 99, kRpnLsb = 100, kRpnMsb = 101;
constexpr uint8_t kResetAllControllers = 121;
constexpr uint8_t kFirstModeMessage = 120;
constexpr int16_t kNull = 0x7F;
constexpr size_t kMostGroupBytes = 512;

// GS reset or GM system on: the module puts every part of the port back to its defaults.
bool ResetsModule(const uint8_t* m, uint16_t n) {
  // The length is tested first, so no byte past the message is read. The device byte m[2] is not
  // compared, so a reset addressed to any device counts.
  const bool gsReset = n >= 11 && m[1] == 0x41 && m[3] == 0x42 && m[4] == 0x12 && m[5] == 0x40 &&
                       m[6] == 0x00 && m[7] == 0x7F;
  const bool gmOn = n >= 6 && m[1] == 0x7E && m[3] == 0x09 && (m[4] == 0x01 || m[4] == 0x03);
  return gsReset || gmOn;
}

// Controllers that are state of their own: bank select goes with the program, the parameter
// controllers with their parameters, and the mode messages are no state that a chase repeats.
bool IsPlainController(int number) {
  return number != kBankMsb && number != kBankLsb && number != kDataMsb && number != kDataLsb &&
         (number < 96 || number > kRpnMsb) && number < kFirstModeMessage;
}

// 0 is a valid controller value or program, so one that never came needs a mark of its own.
bool Set(int16_t v) {
  return v != ChannelChase::kUnset;
}

void Put(std::vector<uint8_t>& out, int status, int d1, int d2) {
  out.push_back(static_cast<uint8_t>(status));
  out.push_back(static_cast<uint8_t>(d1));
  out.push_back(static_cast<uint8_t>(d2));
}

// A parameter selection pair (MSB controller, then LSB), each byte where it was sent.
void PutPair(std::vector<uint8_t>& out, int status, uint8_t msbController, const int16_t pair[2]) {
  // A song may have sent only one half of a pair; then only that half goes out. The LSB controller
  // is numbered one below its MSB: 100 under 101, 98 under 99.
  if (pair[0] != ChannelChase::kUnset) {
    Put(out, status, msbController, pair[0]);
  }
  if (pair[1] != ChannelChase::kUnset) {
    Put(out, status, msbController - 1, pair[1]);
  }
}

}  // namespace

ChannelChase::Channel::Channel() {
  std::fill(std::begin(controller), std::end(controller), kUnset);
}

void ChannelChase::ResetControllers(Channel& c) {
  // Volume, pan, bank, program and the stored parameter values are left as they are.
  for (int number : {1, 11, 64, 65, 66, 67}) {
    c.controller[number] = kUnset;
  }
  // The parameter selection becomes the null parameter (7F 7F).
  c.rpn[0] = c.rpn[1] = c.nrpn[0] = c.nrpn[1] = kNull;
  c.selected = 1;
  c.bend = c.pressure = kUnset;
}

// Files a data byte under the parameter selected at that moment. Controllers 101=0, 100=0, 6=12,
// 38=0 give one registered entry 0/0 with data 12 and 0; selecting it again later updates that
// entry.
void ChannelChase::DataEntry(Channel& c, bool msb, uint8_t value) {
  const int16_t* pair = c.selected == 1 ? c.rpn : c.selected == 2 ? c.nrpn : nullptr;
  if (pair == nullptr || !Set(pair[0]) || !Set(pair[1]) || (pair[0] == kNull && pair[1] == kNull)) {
    return;  // no parameter selected: the module ignores the data
  }
  const bool registered = c.selected == 1;
  Parameter* p =
      std::find_if(c.parameters, c.parameters + c.parameterCount, [&](const Parameter& q) {
        return q.registered == registered && q.msb == pair[0] && q.lsb == pair[1];
      });
  if (p == c.parameters + c.parameterCount) {
    // With the table full, a new parameter is dropped, while those already in it still take new
    // values.
    if (c.parameterCount == kMaxParameters) {
      return;
    }
    // p already points at the first free slot, which the higher count takes into the table.
    ++c.parameterCount;
    *p = Parameter{registered, static_cast<uint8_t>(pair[0]), static_cast<uint8_t>(pair[1])};
  }
  (msb ? p->dataMsb : p->dataLsb) = value;
}

void ChannelChase::Controller(Channel& c, uint8_t number, uint8_t value) {
  switch (number) {
    case kDataMsb:
    case kDataLsb:
      DataEntry(c, number == kDataMsb, value);
      return;
    case kRpnMsb:
    case kRpnLsb:
      c.rpn[number == kRpnMsb ? 0 : 1] = value;
      // Both kinds share data entry controllers 6 and 38, so the kind selected last decides where
      // their values go.
      c.selected = 1;
      return;
    case kNrpnMsb:
    case kNrpnLsb:
      c.nrpn[number == kNrpnMsb ? 0 : 1] = value;
      c.selected = 2;
      return;
    case kResetAllControllers:
      ResetControllers(c);
      return;
    default:
      if (number == kBankMsb || number == kBankLsb || IsPlainController(number)) {
        c.controller[number] = value;
      }
  }
}

// Takes one whole message that begins with its own status byte; data without one is ignored.
void ChannelChase::Track(int port, const uint8_t* m, uint16_t n) {
  port &= 1;
  if (n == 0) {
    return;
  }
  if (m[0] == 0xF0) {
    const bool reset = ResetsModule(m, n);
    if (reset) {
      // Channel state from before the reset no longer holds in the module, and sending it after
      // the reset would bring it back. The other port is untouched.
      std::fill(std::begin(channels_[port]), std::end(channels_[port]), Channel());
    }
    // The record is made before the bytes are added, so the current size is the message's offset.
    // An offset stays valid when the vector reallocates; a pointer would not.
    exclusives_.push_back(
        {static_cast<uint32_t>(exclusiveBytes_.size()), n, static_cast<uint8_t>(port), reset});
    exclusiveBytes_.insert(exclusiveBytes_.end(), m, m + n);
    return;
  }
  if (m[0] < 0x80 || m[0] >= 0xF0 || n < 2) {
    return;
  }
  Channel& c = channels_[port][m[0] & 0x0F];
  switch (m[0] & 0xF0) {
    case 0xB0:
      if (n >= 3) {
        Controller(c, m[1] & 0x7F, m[2] & 0x7F);
      }
      return;
    case 0xC0:
      c.program = m[1] & 0x7F;
      // A bank select takes effect with the next program change, so the bank in force now is kept
      // apart from later selects.
      c.bankAtProgram[0] = c.controller[kBankMsb];
      c.bankAtProgram[1] = c.controller[kBankLsb];
      return;
    case 0xD0:
      c.pressure = m[1] & 0x7F;
      return;
    case 0xE0:
      if (n >= 3) {
        // 14 bits, LSB first: E0 00 40 gives 64 << 7 = 8192, the centre.
        c.bend = static_cast<int16_t>((m[1] & 0x7F) | (m[2] & 0x7F) << 7);
      }
      return;
    default:
      return;  // notes and key pressure: what sounds at the point is not struck again
  }
}

void AppendChannelChase(const ChannelChase::Channel& c, int channel, std::vector<uint8_t>& out) {
  const int cc = 0xB0 | (channel & 15);
  if (Set(c.program)) {
    for (int i = 0; i < 2; ++i) {
      if (Set(c.bankAtProgram[i])) {
        Put(out, cc, i == 0 ? kBankMsb : kBankLsb, c.bankAtProgram[i]);
      }
    }
    out.push_back(static_cast<uint8_t>(0xC0 | (channel & 15)));
    out.push_back(static_cast<uint8_t>(c.program));
  }
  // A bank chosen after the last program waits, as in the song, for the next program change.
  for (int i = 0; i < 2; ++i) {
    const int16_t bank = c.controller[i == 0 ? kBankMsb : kBankLsb];
    // After bank 8, program 5, bank 16, the program goes out with bank 8 and this adds bank 16. An
    // unchanged bank is not sent twice.
    if (Set(bank) && (!Set(c.program) || bank != c.bankAtProgram[i])) {
      Put(out, cc, i == 0 ? kBankMsb : kBankLsb, bank);
    }
  }
  for (int number = 1; number < 128; ++number) {
    if (IsPlainController(number) && Set(c.controller[number])) {
      Put(out, cc, number, c.controller[number]);
    }
  }
  for (int i = 0; i < c.parameterCount; ++i) {
    const ChannelChase::Parameter& p = c.parameters[i];
    const int16_t pair[2] = {p.msb, p.lsb};
    // The selection has to precede the data, which would otherwise land in the parameter selected
    // before.
    PutPair(out, cc, p.registered ? kRpnMsb : kNrpnMsb, pair);
    if (Set(p.dataMsb)) {
      Put(out, cc, kDataMsb, p.dataMsb);
    }
    if (Set(p.dataLsb)) {
      Put(out, cc, kDataLsb, p.dataLsb);
    }
  }
  // The selection the song left: the kind sent last goes last.
  if (c.selected == 2) {
    PutPair(out, cc, kRpnMsb, c.rpn);
    PutPair(out, cc, kNrpnMsb, c.nrpn);
  } else if (c.selected == 1) {
    PutPair(out, cc, kNrpnMsb, c.nrpn);
    PutPair(out, cc, kRpnMsb, c.rpn);
  }
  if (Set(c.bend)) {
    Put(out, 0xE0 | (channel & 15), c.bend & 0x7F, c.bend >> 7);
  }
  if (Set(c.pressure)) {
    out.push_back(static_cast<uint8_t>(0xD0 | (channel & 15)));
    out.push_back(static_cast<uint8_t>(c.pressure));
  }
}

// Builds the whole chase to find out, so it costs as much as AppendTo. Notes alone leave it empty.
bool ChannelChase::Empty() const {
  ControlMessages probe;
  AppendTo(probe);
  return probe.messages.empty();
}

void ChannelChase::AppendTo(ControlMessages& out) const {
  // Exclusives go ahead of the channel messages, since a reset among them would wipe channel
  // settings sent earlier. Offsets count from what out already holds, so its earlier messages stay
  // valid.
  for (const Exclusive& e : exclusives_) {
    out.messages.push_back(
        {static_cast<uint32_t>(out.bytes.size()), e.size, e.port, e.reset, false});
    out.bytes.insert(out.bytes.end(), exclusiveBytes_.begin() + e.offset,
                     exclusiveBytes_.begin() + e.offset + e.size);
  }
  std::vector<uint8_t> group;
  for (int port = 0; port < 2; ++port) {
    for (int channel = 0; channel < 16; ++channel) {
      group.clear();
      AppendChannelChase(channels_[port][channel], channel, group);
      if (group.empty()) {
        continue;
      }
      // In pieces no larger than an interpreter's block, each ending with a whole message.
      for (size_t at = 0; at < group.size();) {
        size_t end = at;
        while (end < group.size()) {
          // Program change (Cn) and channel pressure (Dn) have 2 bytes, the others here 3. This
          // works because the group is written without running status, so end is always at a
          // status byte.
          const size_t length = (group[end] & 0xE0) == 0xC0 ? 2 : 3;
          // 170 controller messages make 510 bytes; one more would make 513 and starts the next
          // piece. A single message always fits, so the outer loop advances each time.
          if (end + length - at > kMostGroupBytes) {
            break;
          }
          end += length;
        }
        out.messages.push_back({static_cast<uint32_t>(out.bytes.size()),
                                static_cast<uint16_t>(end - at), static_cast<uint8_t>(port), false,
                                true});
        out.bytes.insert(out.bytes.end(), group.begin() + static_cast<std::ptrdiff_t>(at),
                         group.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
      }
    }
  }
}

}  // namespace taktor::engine
