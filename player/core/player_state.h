// The player's records: its run-time state, its settings and the engine device list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "taktor/taktor_ex.h"

namespace taktor::player {

// A screen rectangle in pixels, right and bottom exclusive.
struct Rect {
  int16_t left, top, right, bottom;
  friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr size_t kPathBufferSize = 260;  // longest path 259 bytes and a NUL
constexpr size_t kDeviceNameSize = 32;   // longest device name 31 bytes and a NUL
constexpr int32_t kNotRead = -1;         // as-read copy of a value that was missing
constexpr uint32_t kSwitchesNotRead = 0xFFFFFFFF;
constexpr int16_t kRectUnset = -32767;  // left edge of savedWindowRect when nothing was read
// The window's endless-loop limit when none is saved: as the terminal's, two passes, then an
// eight-second fade. The longest the engine takes.
constexpr uint16_t kDefaultLoopPasses = 2;
constexpr uint16_t kDefaultLoopFadeSeconds = 8;
constexpr uint16_t kMaxLoopPasses = 999;
constexpr uint16_t kMaxLoopFadeSeconds = 600;

// Settings read from Taktor.ini at start-up and written back at exit. The *Read fields hold each
// value as it was read (kNotRead when it was missing or unparsable) so that only changes are
// written.
struct PlayerSettings {
  int16_t lowMemDoNotCare = 0;
  Rect desktopRect{0, 0, 0, 0};
  Rect savedWindowRect{kRectUnset, kRectUnset, 32767, 32767};
  Rect windowRect{-1, -1, -1, -1};
  uint16_t displaySwitches = 0x8007;
  uint32_t displaySwitchesRead = kSwitchesNotRead;
  char portName[2][kDeviceNameSize] = {};
  uint32_t portResetFlags[2] = {0, 0};
  int16_t exceptionFlag = 1;
  int32_t exceptionFlagRead = kNotRead;
  int16_t maskIndex = 0;
  int32_t maskIndexRead = kNotRead;
  char openDirectory[kPathBufferSize] = {};
  int16_t autoRepeat = 0;
  int32_t autoRepeatRead = kNotRead;
  int16_t autoPlay = 1;
  int32_t autoPlayRead = kNotRead;
  uint16_t mmePlayPeriod = 0;    // ms; 0 keeps the engine's own period
  uint16_t smpuParsePeriod = 0;  // ms; 0 keeps the engine's own period
  uint32_t engineOptions = 0;    // OPT_* bits
  // The endless-loop limit handed to the engine at every play start: passes of an endless loop
  // (0 = for ever) and the seconds of its fade-out.
  uint16_t loopPasses = kDefaultLoopPasses;
  uint16_t loopFadeSeconds = kDefaultLoopFadeSeconds;
};

// The engine's output device list as fetched by the player; count -1 = not fetched.
struct DeviceList {
  int16_t count = -1;
  std::vector<TaktorDeviceRecord> records;
};

// The player's run-time state. Windows, panels, fonts and their geometry belong to the window
// layer, which keeps its own objects; this record holds only what the window-free core and the
// front ends share.
struct PlayerState {
  uint16_t instance = 0;          // the client handle of every engine call
  void* engineLibrary = nullptr;  // the loaded engine library; null when not loaded
  const char* commandLine = nullptr;
  int16_t SongLoaded = 0;
  int16_t ContinueQueue = 0;   // play through the queue even without Auto Play (song_end_rule.h)
  int16_t ExitAfterQueue = 0;  // end the program when the queue runs out (song_end_rule.h)
  uint32_t lastShownElapsedMs = 0xFFFFFFFF;
  uint16_t lastShownMeasure = 0;
  uint16_t timerId = 0;
  DeviceList deviceList;
  uint16_t baseTempo = 0;
  char currentSongPath[kPathBufferSize] = {};
  int16_t portDeviceId[2] = {DEVICE_ID_MAPPER, DEVICE_ID_MAPPER};
  int16_t lastShowCommand = 0;
};

}  // namespace taktor::player
