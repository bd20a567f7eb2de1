// What a GS/GM module holds per channel after the messages it received: bank and program,
// each controller's value, the registered and non-registered parameters' data, the parameter
// selected, pitch bend and channel pressure; and the exclusive messages it was sent. The tests
// of starting inside a song compare the model after a chase with the model after playing from
// the start. Written from how modules act, apart from the engine's own bookkeeping.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace taktor::test {

struct ModelChannel {
  int bank[2] = {-1, -1};       // CC 0 and 32 as last sent
  int voiceBank[2] = {-1, -1};  // the bank the program was chosen in
  int program = -1;
  std::array<int, 128> cc;  // -1: never sent since the last reset
  // The registered and non-registered parameter numbers as last sent, and which of the two
  // kinds was sent last (data entry goes to its parameter).
  int rpn[2] = {-1, -1};
  int nrpn[2] = {-1, -1};
  int selected = 0;                                                      // 0 none, 1 RPN, 2 NRPN
  std::map<std::tuple<bool, int, int>, std::pair<int, int>> parameters;  // data MSB, LSB
  int bend = -1, pressure = -1;

  ModelChannel() { cc.fill(-1); }
  bool operator==(const ModelChannel&) const = default;

  std::string Describe() const {
    std::ostringstream s;
    s << "bank " << bank[0] << "/" << bank[1] << " program " << program << " in " << voiceBank[0]
      << "/" << voiceBank[1] << " bend " << bend << " pressure " << pressure << " cc";
    for (int n = 0; n < 128; ++n) {
      if (cc[n] >= 0) {
        s << " " << n << "=" << cc[n];
      }
    }
    s << " RPN " << rpn[0] << "/" << rpn[1] << " NRPN " << nrpn[0] << "/" << nrpn[1] << " selected "
      << selected;
    for (const auto& [key, data] : parameters) {
      s << " [" << (std::get<0>(key) ? "RPN " : "NRPN ") << std::get<1>(key) << "/"
        << std::get<2>(key) << "=" << data.first << "/" << data.second << "]";
    }
    return s.str();
  }
};

class ChannelModel {
 public:
  void Take(int port, const std::vector<uint8_t>& m) {
    if (m.empty()) {
      return;
    }
    if (m[0] == 0xF0) {
      exclusives.push_back({port, m});
      const bool gsReset = m.size() >= 11 && m[1] == 0x41 && m[3] == 0x42 && m[4] == 0x12 &&
                           m[5] == 0x40 && m[6] == 0x00 && m[7] == 0x7F;
      const bool gmOn = m.size() >= 6 && m[1] == 0x7E && m[3] == 0x09 && (m[4] == 1 || m[4] == 3);
      if (gsReset || gmOn) {
        for (ModelChannel& c : channels[port & 1]) {
          c = ModelChannel();
        }
      }
      return;
    }
    if (m[0] < 0x80 || m[0] >= 0xF0 || m.size() < 2) {
      return;
    }
    ModelChannel& c = channels[port & 1][m[0] & 0x0F];
    const int d1 = m[1], d2 = m.size() > 2 ? m[2] : 0;
    switch (m[0] & 0xF0) {
      case 0xC0:
        c.program = d1;
        c.voiceBank[0] = c.bank[0];
        c.voiceBank[1] = c.bank[1];
        return;
      case 0xD0:
        c.pressure = d1;
        return;
      case 0xE0:
        c.bend = d1 | d2 << 7;
        return;
      case 0xB0:
        Controller(c, d1, d2);
        return;
      default:
        return;
    }
  }

  std::vector<std::vector<uint8_t>> ExclusivesOf(int port) const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& [p, bytes] : exclusives) {
      if (p == port) {
        out.push_back(bytes);
      }
    }
    return out;
  }

  std::array<std::array<ModelChannel, 16>, 2> channels;
  std::vector<std::pair<int, std::vector<uint8_t>>> exclusives;

 private:
  static void Controller(ModelChannel& c, int n, int v) {
    switch (n) {
      case 0:
      case 32:
        c.bank[n == 0 ? 0 : 1] = v;
        return;
      case 101:
      case 100:
        c.rpn[n == 101 ? 0 : 1] = v;
        c.selected = 1;
        return;
      case 99:
      case 98:
        c.nrpn[n == 99 ? 0 : 1] = v;
        c.selected = 2;
        return;
      case 6:
      case 38: {
        const int* p = c.selected == 1 ? c.rpn : c.selected == 2 ? c.nrpn : nullptr;
        if (p == nullptr || p[0] < 0 || p[1] < 0 || (p[0] == 127 && p[1] == 127)) {
          return;
        }
        auto& data =
            c.parameters.try_emplace({c.selected == 1, p[0], p[1]}, std::pair<int, int>{-1, -1})
                .first->second;
        (n == 6 ? data.first : data.second) = v;
        return;
      }
      case 121:
        for (int r : {1, 11, 64, 65, 66, 67}) {
          c.cc[r] = -1;
        }
        c.rpn[0] = c.rpn[1] = c.nrpn[0] = c.nrpn[1] = 127;  // the null parameter
        c.selected = 1;
        c.bend = c.pressure = -1;
        return;
      default:
        if ((n < 96 || n > 101) && n < 120) {
          c.cc[n] = v;
        }
    }
  }
};

}  // namespace taktor::test
