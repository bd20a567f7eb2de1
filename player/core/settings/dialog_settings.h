// The keys the port setup and sequence option dialogs write at the moment the user confirms:
// each device's reset choice, the ports' devices, and the engine's defaults when they changed.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::player {

// The three reset messages a device may get before a song: GS reset, GM on, all controllers.
struct ResetChoice {
  bool gs = false;
  bool gm = false;
  bool allControllers = false;
  friend bool operator==(const ResetChoice&, const ResetChoice&) = default;
};

// RESET_GS, RESET_GM and RESET_ALL_CONTROLLERS of a choice, and back.
uint32_t ResetMaskOf(const ResetChoice& choice);
ResetChoice ResetChoiceOf(uint32_t mask);
// "1, 0, 1": the form the settings file keeps a choice in.
std::string ResetChoiceText(const ResetChoice& choice);

// [OutPort] under the device's key (DeviceKey) = its choice.
void WriteDeviceResetChoice(const char* deviceName, const ResetChoice& choice);

// Port 0 (A) or 1 (B) maps to `deviceName` with `choice`: [OutPort] Port A or Port B, and the
// two keys of the port in [Taktor] that the player writes for others and never reads.
void WritePortChoice(int port, const char* deviceName, const ResetChoice& choice);

// Writes "%u" of `value` to the key when the file holds another number there (or none); true
// when it wrote. A key that cannot be named is left alone (false).
bool WriteIfChanged(uint16_t sectionId, uint16_t keyId, uint16_t value);

}  // namespace taktor::player
