// The command bytes of track events: the first byte of an event. Below kFirstCommand the byte
// is the key of a note; every reader of events (the interpreters of both play paths, the scan,
// the measure links, the flow inside a track) names the commands it acts on here.
#pragma once

#include <cstdint>

namespace taktor::engine::command {

constexpr uint8_t kFirstCommand = 0x80;
constexpr uint8_t kFirstUserExclusive = 0x90;  // user exclusive 1 (command & 7 picks one of 8)
constexpr uint8_t kLastUserExclusive = 0x97;
constexpr uint8_t kTrackExclusive = 0x98;
constexpr uint8_t kRolandBaseAddress = 0xDD;
constexpr uint8_t kRolandParameter = 0xDE;
constexpr uint8_t kRolandDevice = 0xDF;
constexpr uint8_t kBankAndProgram = 0xE2;
constexpr uint8_t kMidiChannel = 0xE6;
constexpr uint8_t kTempoChange = 0xE7;
constexpr uint8_t kChannelPressure = 0xEA;
constexpr uint8_t kControlChange = 0xEB;
constexpr uint8_t kProgramChange = 0xEC;
constexpr uint8_t kKeyPressure = 0xED;
constexpr uint8_t kPitchBend = 0xEE;
constexpr uint8_t kKeySignature = 0xF5;  // its step byte is the key, not a time
constexpr uint8_t kComment = 0xF6;
constexpr uint8_t kContinuation = 0xF7;  // carries the data of a track exclusive
constexpr uint8_t kLoopEnd = 0xF8;       // its step byte is the repeat count
constexpr uint8_t kLoopStart = 0xF9;
constexpr uint8_t kSameMeasure = 0xFC;
constexpr uint8_t kMeasureEnd = 0xFD;
constexpr uint8_t kEndOfTrack = 0xFE;

}  // namespace taktor::engine::command
