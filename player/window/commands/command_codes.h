// The player's private command codes: how the main window, the panels and the controls talk to
// each other. wParam is the code; lParam its argument (command_args.h).
#pragma once

#include <cstdint>

namespace taktor::window {

// Received by the main window.
constexpr uint16_t CMD_TEMPO_SPIN = 1004;  // the toolbar forwards its tempo spin's notification
constexpr uint16_t CMD_OPEN_DIALOG = 0x1402;
constexpr uint16_t CMD_STOP = 0x1404;
constexpr uint16_t CMD_START = 0x1405;
constexpr uint16_t CMD_PAUSE = 0x1406;
constexpr uint16_t CMD_REWIND = 0x1407;
constexpr uint16_t CMD_SKIP = 0x1408;
constexpr uint16_t CMD_LOAD_SONG = 0x140B;  // lParam: const char* path, valid until handled
constexpr uint16_t CMD_NEXT_SONG = 0x140C;
constexpr uint16_t CMD_PLAY = 0x140D;
constexpr uint16_t CMD_REPEAT_CHANGED = 0x140E;
constexpr uint16_t CMD_SEEK_MS = 0x140F;  // lParam: the place to move to, ms from the song's start
constexpr uint16_t CMD_SEEK_MEASURE = 0x1415;  // lParam: the measure to move to (the first is 1)
constexpr uint16_t ENGINE_SONG_END_CMD = 0x7F00;
constexpr uint16_t ENGINE_TEMPO_CHANGED_CMD = 0x7F01;

// Sent by the main window.
constexpr uint16_t CMD_SET_TEMPO_RANGE = 0x1410;  // ValueRange
constexpr uint16_t CMD_SET_TEMPO = 0x1411;        // low word: the tempo spin's value
constexpr uint16_t CMD_GET_TEMPO = 0x1412;
constexpr uint16_t CMD_SET_TIME_TEXT = 0x1414;  // const char* text, or 1 = repaint the stored text
constexpr uint16_t CMD_FIT_WIDTH = 0x2400;      // ClientWidth
constexpr uint16_t CMD_BUTTON_DOWN = 0x3000;    // ButtonPress
constexpr uint16_t CMD_BUTTON_QUIET = 0x3001;
constexpr uint16_t CMD_BUTTON_ENABLE = 0x3010;   // ButtonSwitch
constexpr uint16_t CMD_BUTTON_DISABLE = 0x3011;  // ButtonSwitch
constexpr uint16_t CMD_SET_SONG_TEXT = 0x3400;   // title strip: const char*; memo: 1 or 0
constexpr uint16_t CMD_SHOW_TEMPO = 0x4000;      // ShownTempo; kNoTempo when no song
constexpr uint16_t CMD_SPIN_ENABLE = 0x5000;
constexpr uint16_t CMD_SPIN_DISABLE = 0x5001;

}  // namespace taktor::window
