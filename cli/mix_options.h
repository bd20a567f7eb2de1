// Mute, solo and transpose for play and export: the options that ask for them, the engine
// settings they become, and the keys that change them while a song plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace taktor::cli {

struct MixRequest {
  uint32_t mute[2] = {0, 0};  // bit c: channel c + 1 of port A, B
  uint32_t solo[2] = {0, 0};
  uint64_t trackMute = 0;  // bit t: track t + 1
  int16_t transpose = 0;
};

// Channels as "A1,A10,B3" (port letter in either case, channel 1-16), each port's bits; nothing
// when the list holds anything else.
std::optional<MixRequest> ParseChannelList(const std::string& text);

// --mute CHANNELS, --solo CHANNELS, --mute-track N,... and --transpose N (-24..24).
void AddMixOptions(std::vector<Option>& table, MixRequest* mix);

// The settings in force for the status line: "mute A1,A3-5  solo B2  tracks muted 3,7  transpose
// +2", each part only when set; empty when nothing is.
std::string MixStatusText(const MixRequest& mix);

// Hands the settings to the open engine.
void ApplyMix(const MixRequest& mix);

// While playing: the digits 1-9 and 0 (channel 10) toggle the mute of port A's channels, 't' and
// 'T' move the transpose a semitone down and up. True when `key` was one of them.
bool MixKey(int key, MixRequest& mix);

}  // namespace taktor::cli
