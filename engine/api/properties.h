// Property ids and the helpers behind the property exports.
#pragma once

#include <cstdint>

#include "taktor/taktor_ex.h"

namespace taktor::engine {

// Word properties.
constexpr uint16_t kPropInterfaceLevel = PROP_INTERFACE_LEVEL;  // reads the constant 40
constexpr uint16_t kPropSongTempo = PROP_SONG_TEMPO;
constexpr uint16_t kPropCurrentTempo = PROP_CURRENT_TEMPO;
constexpr uint16_t kPropCurrentMeasure = PROP_CURRENT_MEASURE;
constexpr uint16_t kPropDeviceFlags = PROP_DEVICE_FLAGS;
constexpr uint16_t kPropSmpuViaDeviceName = PROP_SMPU_VIA_DEVICE_NAME;
constexpr uint16_t kPropMmePlayTimePeriod = PROP_MME_PLAY_TIME_PERIOD;
constexpr uint16_t kPropSmpuParseTimePeriod = PROP_SMPU_PARSE_TIME_PERIOD;
constexpr uint16_t kPropLoopPasses = PROP_LOOP_PASSES;
constexpr uint16_t kPropLoopFadeSeconds = PROP_LOOP_FADE_SECONDS;
constexpr uint16_t kPropControlFiles = PROP_CONTROL_FILES;
// Long properties.
constexpr uint16_t kPropResetMaskA = PROP_RESET_MASK_A;
constexpr uint16_t kPropResetMaskB = PROP_RESET_MASK_B;
constexpr uint16_t kPropElapsedMs = PROP_ELAPSED_MS;
constexpr uint16_t kPropElapsedBeats = PROP_ELAPSED_BEATS;
constexpr uint16_t kPropSongLengthMs = PROP_SONG_LENGTH_MS;
constexpr uint16_t kPropOptionMask = PROP_OPTION_MASK;
constexpr uint16_t kPropMmePeriodRange = PROP_MME_PERIOD_RANGE;
constexpr uint16_t kPropSmpuPeriodRange = PROP_SMPU_PERIOD_RANGE;
constexpr uint16_t kPropTitle = PROP_TITLE;
constexpr uint16_t kPropMemo = PROP_MEMO;

// A new song tempo `bpm` for the loaded song: checked against the tempo the song was loaded
// with, then handed to the playing path and the song length rescaled. 0 or ERR_OUT_OF_RANGE.
int16_t SetSongTempo(uint16_t bpm);

// The device flags (property 0x2010): as the last TaktorOutGetNumDevs built them, or, before
// the first one since the open, from a look at the devices now (nothing is stored).
uint16_t DeviceFlags();

// PROP_TRANSPOSE: 0, or ERR_OUT_OF_RANGE beyond 24 semitones either way.
int16_t SetTranspose(int16_t semitones);
// The mute and solo properties (PROP_MUTE_A to PROP_TRACK_MUTE_HIGH): false for other ids.
bool GetMixLong(uint16_t id, uint32_t& value);
// ERR_BAD_PROPERTY for other ids, else 0.
int16_t SetMixLong(uint16_t id, uint32_t value);
// The start and seek properties (PROP_START_TICK to PROP_SEEK_MEASURE): false for other ids.
bool GetPositionLong(uint16_t id, uint32_t& value);
// ERR_BAD_PROPERTY for other ids, else what play control says.
int16_t SetPositionLong(uint16_t id, uint32_t value);

}  // namespace taktor::engine
