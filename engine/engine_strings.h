// The engine's own strings: the S-MPU port names, the driver library's file name and its entry
// names, looked up by number like the string resources of a module.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Names of the S-MPU's own MME output ports (a device with one of these names is the S-MPU).
constexpr uint16_t kStrSmpuPortA = 10;
constexpr uint16_t kStrSmpuPortB = 11;
// Names of the S-MPU ports in the device list: unit #1 A, B, unit #2 A, B.
constexpr uint16_t kStrSmpu1PortA = 12;
constexpr uint16_t kStrSmpu1PortB = 13;
constexpr uint16_t kStrSmpu2PortA = 14;
constexpr uint16_t kStrSmpu2PortB = 15;
// File name of the S-MPU driver library.
constexpr uint16_t kStrSmpuLibrary = 60000;

// The driver's entry names, in binding order, and their string numbers in the same order.
extern const char* const kSmpuEntryNames[34];
extern const uint16_t kSmpuEntryNameIds[34];

// Copies string `id` into `buffer` (at most size - 1 characters and a NUL) and returns the number
// of characters copied; 0 when there is no such string (the buffer then holds "" if size > 0).
int LoadEngineString(uint16_t id, char* buffer, int size);

}  // namespace taktor::engine
