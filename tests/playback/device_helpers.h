// Opening recording devices for the ports by hand, for the tests that call the engine's send
// paths without starting playback.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/engine_state.h"
#include "platform/midi_out.h"

namespace taktor::test {

// Opens `a` for port A and `b` for port B (the same handle twice when the ids are equal).
inline void OpenPorts(int32_t a, int32_t b) {
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  uint16_t handleA = 0;
  ASSERT_EQ(midi.Open(&handleA, a), 0);
  uint16_t handleB = handleA;
  if (b != a) {
    ASSERT_EQ(midi.Open(&handleB, b), 0);
  }
  engine::g_engine.midiOutHandle[0] = handleA;
  engine::g_engine.midiOutHandle[1] = handleB;
}

inline void ClosePorts() {
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  uint16_t* handles = engine::g_engine.midiOutHandle;
  if (handles[0] != 0) {
    midi.Close(handles[0]);
  }
  if (handles[1] != 0 && handles[1] != handles[0]) {
    midi.Close(handles[1]);
  }
  handles[0] = handles[1] = 0;
}

// Gives channel `ch` of `port` m sounding notes, on keys from `firstKey` up, at most 255 a key.
inline void SetSoundingNotes(int port, int ch, int m, int firstKey = 0) {
  for (int key = firstKey; m > 0 && key < 128; ++key) {
    const int here = m < 255 ? m : 255;
    engine::g_engine.noteCount[port][ch][key] = static_cast<uint8_t>(here);
    m -= here;
  }
}

}  // namespace taktor::test
