// The exclusive messages of GS and General MIDI sound modules that the built-in synth acts on
// itself, read from complete messages (F0 ... F7): Roland data sets (DT1) to a GS module, and the
// universal real-time master volume. Nothing is allocated; the parameters a message sets are
// handed to a visitor one address at a time, as a module applies a data set of several bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taktor::platform {

// Addresses of the GS parameters the synth follows (three bytes, high to low).
constexpr uint32_t kGsMasterVolume = 0x400004;  // 0..127, power-on 127
constexpr uint32_t kGsReverbMacro = 0x400130;   // 0..7, power-on 4 (Hall 2)
constexpr uint32_t kGsReverbLevel = 0x400133;   // 0..127, power-on 64
constexpr uint32_t kGsChorusMacro = 0x400138;   // 0..7, power-on 2 (Chorus 3)
constexpr uint32_t kGsChorusLevel = 0x40013A;   // 0..127, power-on 64
// Part parameters: 0x401P00 + offset, where P is the part's block (see GsPartChannel).
constexpr uint32_t kGsPartRhythm = 0x15;  // 0 a normal part, 1 or 2 a drum part
constexpr uint32_t kGsPartLevel = 0x19;   // as controller 7
constexpr uint32_t kGsPartPan = 0x1C;     // as controller 10 (0: random, taken as centre)

// The MIDI channel (0..15) of a GS part block: block 0 is part 10, 1..9 parts 1..9 and 10..15
// parts 11..16; each part receives on its own channel.
int GsPartChannel(int block);

class ModuleParameterVisitor {
 public:
  virtual ~ModuleParameterVisitor() = default;
  // One byte of a GS data set at `address`.
  virtual void GsParameter(uint32_t address, uint8_t value) = 0;
  // Universal master volume, 0..16383 (power-on 16383).
  virtual void MasterVolume(int value) = 0;
};

// Visits what a complete exclusive message sets; false when it is none of these (a GS data set
// with a wrong checksum counts as none, as a module ignores it). Any device id is taken.
bool ReadModuleMessage(const uint8_t* msg, size_t n, ModuleParameterVisitor& visitor);

}  // namespace taktor::platform
