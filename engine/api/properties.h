// Property ids and the helpers behind the property exports.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Word properties.
constexpr uint16_t kPropInterfaceLevel = 0x2001;  // reads the constant 40
constexpr uint16_t kPropSongTempo = 0x2002;
constexpr uint16_t kPropCurrentTempo = 0x2003;
constexpr uint16_t kPropCurrentMeasure = 0x2004;
constexpr uint16_t kPropDeviceFlags = 0x2010;
constexpr uint16_t kPropSmpuViaDeviceName = 0x2020;
constexpr uint16_t kPropMmePlayTimePeriod = 0x2030;
constexpr uint16_t kPropSmpuParseTimePeriod = 0x2031;
// Long properties.
constexpr uint16_t kPropResetMaskA = 0x4001;
constexpr uint16_t kPropResetMaskB = 0x4002;
constexpr uint16_t kPropElapsedMs = 0x4010;
constexpr uint16_t kPropElapsedBeats = 0x4011;
constexpr uint16_t kPropSongLengthMs = 0x4012;
constexpr uint16_t kPropOptionMask = 0x4020;
constexpr uint16_t kPropMmePeriodRange = 0x4030;
constexpr uint16_t kPropSmpuPeriodRange = 0x4031;
constexpr uint16_t kPropTitle = 0x4100;
constexpr uint16_t kPropMemo = 0x4201;

// A new song tempo `bpm` for the loaded song: checked against the tempo the song was loaded
// with, then handed to the playing path and the song length rescaled. 0 or ERR_OUT_OF_RANGE.
int16_t SetSongTempo(uint16_t bpm);

}  // namespace taktor::engine
