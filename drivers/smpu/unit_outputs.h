// The MIDI outputs A and B of a unit: platform devices named in rdSMPU.ini ([SMPU] OutA=,
// OutB=; the MIDI Mapper when a name is empty or names no device). Both on one device open it
// once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rdsmpu {

class UnitOutputs {
 public:
  ~UnitOutputs() { Close(); }
  // Opens both outputs unless they are open; false when neither could be opened.
  bool Open();
  void Close();
  bool IsOpen() const { return handle_[0] != 0 || handle_[1] != 0; }
  // One complete message to output 0 (A) or 1 (B); quietly dropped when the device refuses.
  void Send(int output, const uint8_t* bytes, size_t n);

 private:
  uint16_t handle_[2] = {};
};

// The device id rdSMPU.ini names for output `output`, -1 (the MIDI Mapper) by default.
int32_t ConfiguredDevice(int output);
// [SMPU] Units: 1 (the default), 2 for a second unit, 0 for none (an interface not answering).
int ConfiguredUnits();

}  // namespace rdsmpu
