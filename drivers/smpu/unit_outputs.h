// The MIDI outputs A and B of a unit: platform devices named in rdSMPU.ini ([SMPU] OutA=,
// OutB=; the MIDI Mapper when a name is empty or names no device). Both on one device open it
// once. An output opens with the first message it is given, so that a song that never plays on
// port B leaves its device alone (the MIDI Mapper may lead to a synth that writes a file).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rdsmpu {

class UnitOutputs {
 public:
  ~UnitOutputs() { Close(); }
  // Makes both outputs ready to open with their first message.
  void Open();
  void Close();
  bool IsOpen(int output) const { return handle_[output & 1] != 0; }
  // One complete message to output 0 (A) or 1 (B), opening it first, due at the clock reading
  // `dueUs` (0: now); quietly dropped when the device refuses.
  void Send(int output, const uint8_t* bytes, size_t n, uint64_t dueUs = 0);

 private:
  void OpenOutput(int output);

  bool ready_ = false;
  bool tried_[2] = {};
  int32_t ids_[2] = {};
  uint16_t handle_[2] = {};
};

// The device id rdSMPU.ini names for output `output`, -1 (the MIDI Mapper) by default.
int32_t ConfiguredDevice(int output);
// [SMPU] Units: 1 (the default), 2 for a second unit, 0 for none (an interface not answering).
int ConfiguredUnits();

}  // namespace rdsmpu
