// What a channel's state is after the messages sent to it so far, and the messages that bring a
// freshly reset module to that state (the chase of a play that starts inside the song). Fed
// with the song's messages in the order they went out; runs on the application's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/song/control_file.h"

namespace taktor::engine {

class ChannelChase {
 public:
  static constexpr int16_t kUnset = -1;
  static constexpr int kMaxParameters = 128;

  // A registered (RPN) or non-registered (NRPN) parameter and the data entry it was last given.
  struct Parameter {
    bool registered = false;
    uint8_t msb = 0, lsb = 0;
    int16_t dataMsb = kUnset, dataLsb = kUnset;
  };
  struct Channel {
    int16_t program = kUnset;
    int16_t bankAtProgram[2] = {kUnset, kUnset};  // CC 0 and 32 when the program was chosen
    int16_t controller[128];                      // last values; kUnset = as the reset left it
    int16_t bend = kUnset;                        // 14 bits
    int16_t pressure = kUnset;
    // Parameter selection: the last values of CC 101/100 and 99/98, and which pair was sent
    // last (0 none, 1 RPN, 2 NRPN).
    int16_t rpn[2] = {kUnset, kUnset};
    int16_t nrpn[2] = {kUnset, kUnset};
    uint8_t selected = 0;
    Parameter parameters[kMaxParameters];
    int parameterCount = 0;

    Channel();
  };

  // One complete message (F0..F7 or a channel message with its status byte) on `port`.
  void Track(int port, const uint8_t* message, uint16_t n);
  const Channel& State(int port, int channel) const { return channels_[port & 1][channel & 15]; }

  // Appends the chase to `out`: every exclusive in the order it was sent (each with the pause a
  // control file message gets), then one message group per channel that holds its bank and
  // program, controllers, parameters, pitch bend and pressure (sent without a pause).
  void AppendTo(ControlMessages& out) const;
  bool Empty() const;

 private:
  struct Exclusive {
    uint32_t offset;
    uint16_t size;
    uint8_t port;
    bool reset;
  };
  void Controller(Channel& c, uint8_t number, uint8_t value);
  void DataEntry(Channel& c, bool msb, uint8_t value);
  void ResetControllers(Channel& c);

  Channel channels_[2][16];
  std::vector<uint8_t> exclusiveBytes_;
  std::vector<Exclusive> exclusives_;
};

// The messages that set channel `channel` to `state`, appended as complete messages to `out`.
void AppendChannelChase(const ChannelChase::Channel& state, int channel, std::vector<uint8_t>& out);

}  // namespace taktor::engine
