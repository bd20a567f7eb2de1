// The engine opened once per fuzzing process on test doubles (a manual clock and timer, and
// recording MIDI devices), so that runs touch no real device and no user setting.
#pragma once

#include <cstdint>

namespace taktor::fuzz {

constexpr uint16_t kClient = 0x0F01;
constexpr uint16_t kWindow = 0x0F02;

// Opens the engine on the doubles the first time it is called; aborts when it cannot.
void OpenEngineOnce();

// Leaves the engine without a song, so that what a run allocated is freed within the run.
void DropSong();

}  // namespace taktor::fuzz
