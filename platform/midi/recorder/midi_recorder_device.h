// "MIDI Recorder": writes everything it is sent to a Standard MIDI File, format 1, with the
// time at which the engine handed each message over, to 50 microseconds.
//
// Time base: 10,000 ticks per quarter note at the default tempo of 500,000 µs per quarter, so
// one tick is 50 µs (and stays so even for readers that ignore the file's tempo event): fine
// enough to show how far from its due time a message went out.
// Track 0 holds the tempo; track 1 holds the messages. The recording clock (CurrentClock())
// runs while the device is open: a later open continues at the tick where the last close left
// off, so a queue of songs lands one after another in one file. The file is rewritten whole at
// every last close, complete and readable.
//
// File: $TAKTOR_RECORD_OUT, else [MIDI Recorder] File= in platform.ini, else a new
// taktor-record-YYYYMMDD-HHMMSS.mid of this run (fresh_output_path.h), said once in the log; a
// different file name at a later open starts a new recording.
#pragma once

#include <memory>

#include "platform/midi/midi_backend.h"
#include "platform/midi/output_device.h"

namespace taktor::platform {

constexpr const char* kMidiRecorderName = "MIDI Recorder";
constexpr uint16_t kRecorderDivision = 10000;
constexpr uint32_t kRecorderUsPerTick = 50;
constexpr uint32_t kRecorderTempo = 500000;

std::shared_ptr<OutputDevice> MakeMidiRecorderDevice();

// The process's one recorder, under the key "recorder".
extern const MidiBackend kMidiRecorderBackend;

}  // namespace taktor::platform
