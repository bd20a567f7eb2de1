/*
 * Loads the player's settings from an INI file into PlayerSettings and later writes back what
 * changed. For the values compared at exit, ReadSettings keeps an as-read copy beside the value,
 * or a marker when nothing valid was read. WriteSettings relies on those copies, so ReadSettings
 * must have filled the same structure first. Names are resolved through NameSetting, and a setting
 * whose key cannot be named is skipped. Reset flags are stored under a key made from the device
 * name, so a port's name has to be known before its flags are read.
 */
#include "player/core/settings/player_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/midi_out.h"
#include "platform/profile.h"
#include "player/core/player_strings.h"
#include "player/core/settings/int_lists.h"
#include "player/core/settings/setting_names.h"
#include "player/core/text/parse_int.h"
#include "player/core/text/shift_jis.h"

namespace taktor::player {
namespace {

constexpr uint32_t kValueBufferSize = 260;

// Cuts `src` to what fits together with the terminator; strnlen looks no further than that, so a
// longer name is not scanned to its end.
void CopyName(char (&dst)[kDeviceNameSize], const char* src) {
  const size_t n = strnlen(src, kDeviceNameSize - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Reads an integer setting as text; true with `value` set when the key could be named, held a
// non-empty value and that value parsed.
bool ReadIntSetting(const std::string& file, uint16_t sectionId, uint16_t keyId, int16_t* value) {
  SettingName name;
  if (!NameSetting(sectionId, keyId, &name)) {
    return false;
  }
  char text[kValueBufferSize];
  // With an empty default, a missing key and an empty value both return length 0 and count as not
  // read.
  if (platform::GetPrivateProfileString(name.section, name.key, "", text, sizeof text,
                                        file.c_str()) == 0) {
    return false;
  }
  return ParseInt(text, value) != nullptr;
}

// A value that is written back when it changed: the value and its as-read copy.
void ReadCompared(const std::string& file, uint16_t sectionId, uint16_t keyId, int16_t* value,
                  int32_t* asRead) {
  // When nothing valid is read, `*value` keeps what the caller had in it and only the copy is
  // marked.
  int16_t v;
  if (ReadIntSetting(file, sectionId, keyId, &v)) {
    *value = v;
    *asRead = v;
  } else {
    *asRead = kNotRead;
  }
}

void WriteSetting(const std::string& file, uint16_t sectionId, uint16_t keyId, const char* value) {
  SettingName name;
  if (NameSetting(sectionId, keyId, &name)) {
    platform::WritePrivateProfileString(name.section, name.key, value, file.c_str());
  }
}

void WriteFlagIfChanged(const std::string& file, uint16_t sectionId, uint16_t keyId, int16_t value,
                        int32_t* asRead) {
  // The numbers are compared but only their truth is written: a flag read as 1 and now 5 is
  // written as "1" again. The copy then takes the new number, so a second call does not repeat the
  // write.
  if (value != *asRead) {
    WriteSetting(file, sectionId, keyId, value != 0 ? "1" : "0");
    *asRead = value;
  }
}

// The MIDI Mapper's name as the device list reports it, else the classic one.
void MapperName(char (&name)[kDeviceNameSize]) {
  platform::MidiOutCaps caps{};
  if (platform::CurrentMidiOut().GetDevCaps(platform::kMidiMapperId, &caps) == platform::MIDI_OK &&
      caps.productName[0] != '\0') {
    // Ends the name inside its own array even if the device filled every byte, since CopyName
    // depends on a terminator or its own limit.
    caps.productName[sizeof caps.productName - 1] = '\0';
    CopyName(name, caps.productName);
  } else {
    CopyName(name, kMapperNameFallback);
  }
}

void ReadWindowPosition(const std::string& file, PlayerSettings& s) {
  SettingName name;
  if (!NameSetting(STR_SECTION_DISPLAY, STR_KEY_MAIN_WIN_POS, &name)) {
    return;
  }
  char text[kValueBufferSize];
  Rect parsed;
  if (platform::GetPrivateProfileString(name.section, name.key, "", text, sizeof text,
                                        file.c_str()) != 0 &&
      ParseRect(text, &parsed)) {
    // The saved rectangle stays as the file has it, while windowRect may be moved by the clamp
    // below. A position that had to be moved thus differs from the saved one and is written back
    // at exit.
    s.savedWindowRect = parsed;
    s.windowRect = parsed;
  }
  ClampToDesktop(&s.windowRect, s.desktopRect);
}

void ReadPorts(const std::string& file, PlayerSettings& s) {
  const uint16_t keys[2] = {STR_KEY_PORT_A, STR_KEY_PORT_B};
  for (int p = 0; p < 2; ++p) {
    // Set before the lookup, so a port whose key cannot be named still has the mapper as its
    // device.
    MapperName(s.portName[p]);
    SettingName name;
    if (NameSetting(STR_SECTION_OUT_PORT, keys[p], &name)) {
      // An unset port means the mapper, under the name the device list gives it.
      char def[kDeviceNameSize];
      // The default is copied out because the call below writes its result into s.portName[p];
      // otherwise source and destination would be the same buffer.
      std::memcpy(def, s.portName[p], sizeof def);
      platform::GetPrivateProfileString(name.section, name.key, def, s.portName[p], kDeviceNameSize,
                                        file.c_str());
    }
    // Comes after the name is final, because the flags are looked up under that device's key.
    ReadPortResetFlags(s.portName[p], &s.portResetFlags[p]);
  }
}

void ReadOpenDirectory(const std::string& file, PlayerSettings& s) {
  const std::string home = DefaultOpenDirectory();
  // Covers the case where the key cannot be named. A missing or empty key overwrites this with an
  // empty string, which is why the home folder is filled in again below.
  std::snprintf(s.openDirectory, sizeof s.openDirectory, "%s", home.c_str());
  SettingName name;
  if (NameSetting(STR_SECTION_FILE, STR_KEY_DIRECTORY, &name)) {
    platform::GetPrivateProfileString(name.section, name.key, "", s.openDirectory,
                                      sizeof s.openDirectory, file.c_str());
    if (s.openDirectory[0] == '\0') {
      std::snprintf(s.openDirectory, sizeof s.openDirectory, "%s", home.c_str());
    }
  }
}

void ReadEngineDefaults(const std::string& file, PlayerSettings& s) {
  int16_t v;
  // Periods above 32767 get through only in hexadecimal: "0xC350" is kept as a 16-bit pattern and
  // the cast turns it back into 50000, while decimal "50000" does not parse. When nothing is read,
  // the period stays as it was.
  if (ReadIntSetting(file, STR_SECTION_ENGINE_DEFAULT, STR_KEY_MME_PLAY_PERIOD, &v)) {
    s.mmePlayPeriod = static_cast<uint16_t>(v);
  }
  if (ReadIntSetting(file, STR_SECTION_ENGINE_DEFAULT, STR_KEY_SMPU_PARSE_PERIOD, &v)) {
    s.smpuParsePeriod = static_cast<uint16_t>(v);
  }
  struct OptionKey {
    uint16_t keyId;
    uint32_t bit;
  };
  constexpr OptionKey kOptions[] = {
      {STR_KEY_NOTE_OFF_8N, OPT_NOTE_OFF_8N},
      {STR_KEY_ALL_NOTE_OFF, OPT_ALL_NOTES_OFF},
      {STR_KEY_ACTIVE_SENSING, OPT_ACTIVE_SENSING},
      {STR_KEY_RETRIGGER, OPT_RETRIGGER},
  };
  s.engineOptions = 0;
  for (const OptionKey& option : kOptions) {
    // Starts at 0 for each key, so an unreadable option counts as off instead of taking over the
    // previous one's value.
    int16_t on = 0;
    ReadIntSetting(file, STR_SECTION_ENGINE_DEFAULT, option.keyId, &on);
    if (on != 0) {
      s.engineOptions |= option.bit;
    }
  }
  // The endless-loop limit: a value out of the engine's range counts as not read.
  s.loopPasses = kDefaultLoopPasses;
  s.loopFadeSeconds = kDefaultLoopFadeSeconds;
  // The sign is tested before the cast, which would turn -1 into 65535. "0xFFFF" parses as -1 too
  // and is refused the same way.
  if (ReadIntSetting(file, STR_SECTION_ENGINE_DEFAULT, STR_KEY_LOOP_PASSES, &v) && v >= 0 &&
      v <= kMaxLoopPasses) {
    s.loopPasses = static_cast<uint16_t>(v);
  }
  if (ReadIntSetting(file, STR_SECTION_ENGINE_DEFAULT, STR_KEY_LOOP_FADE, &v) && v >= 0 &&
      v <= kMaxLoopFadeSeconds) {
    s.loopFadeSeconds = static_cast<uint16_t>(v);
  }
}

}  // namespace

std::string DefaultOpenDirectory() {
  const char* home = std::getenv("HOME");
  // An empty HOME is treated like an unset one, so the result is never an empty path.
  return home != nullptr && home[0] != '\0' ? home : "/";
}

void ClampToDesktop(Rect* rect, const Rect& desktop) {
  auto moveX = [rect](int dx) {
    rect->left = static_cast<int16_t>(rect->left + dx);
    rect->right = static_cast<int16_t>(rect->right + dx);
  };
  auto moveY = [rect](int dy) {
    rect->top = static_cast<int16_t>(rect->top + dy);
    rect->bottom = static_cast<int16_t>(rect->bottom + dy);
  };
  // With desktop.right at 1920 the left edge may be at most 1904: a window from 2000 to 2600 moves
  // by -96, to 1904 to 2504.
  if (rect->left > desktop.right - 16) {
    moveX(desktop.right - 16 - rect->left);
  }
  if (rect->right < desktop.left + 16) {
    moveX(desktop.left + 16 - rect->right);
  }
  if (rect->top > desktop.bottom - 16) {
    moveY(desktop.bottom - 16 - rect->top);
  }
  // The top edge may lie up to 4 pixels above the desktop. This test runs last, so it wins over
  // the one before on a desktop too low to satisfy both.
  if (rect->top < desktop.top - 4) {
    moveY(desktop.top - 4 - rect->top);
  }
}

std::string DeviceKey(const char* deviceName) {
  std::string key;
  // Counts bytes and may end at -1: after 29 single bytes a double-byte character still starts
  // with 1 left, which gives a key of 31 bytes.
  int budget = 30;
  for (const char* p = deviceName; *p != '\0' && budget > 0;) {
    // A lead byte right before the terminator is copied as a single byte; taking it as a pair
    // would step past the end of the string.
    if (IsLeadByte(*p) && p[1] != '\0') {
      key.push_back(p[0]);
      key.push_back(p[1]);
      p += 2;
      budget -= 2;
    } else {
      key.push_back(*p == ';' ? '_' : *p);
      ++p;
      budget -= 1;
    }
  }
  return key;
}

void ReadPortResetFlags(const char* deviceName, uint32_t* mask) {
  *mask = 0;
  char section[kNameBufferSize];
  if (LoadPlayerString(STR_SECTION_OUT_PORT, section, sizeof section) == 0) {
    std::strcpy(section, kFallbackSection);
  }
  const std::string key = DeviceKey(deviceName);
  const std::string file = SettingsFileName();
  char text[kValueBufferSize];
  platform::GetPrivateProfileString(section, key.c_str(), "0, 0, 0", text, sizeof text,
                                    file.c_str());
  // ParseIntList leaves places it does not reach alone, so these zeros mean "off": the text "1"
  // sets RESET_GS only, and the returned count is not needed.
  int16_t values[3] = {0, 0, 0};
  ParseIntList(values, 3, text);
  if (values[0] != 0) {
    *mask |= RESET_GS;
  }
  if (values[1] != 0) {
    *mask |= RESET_GM;
  }
  if (values[2] != 0) {
    *mask |= RESET_ALL_CONTROLLERS;
  }
}

void ReadSettings(PlayerSettings& s, const Rect& desktop) {
  const std::string file = SettingsFileName();
  // Some twenty keys of one file: it is found and read once for all of them.
  const platform::ProfileReadBatch batch;

  s.lowMemDoNotCare = 0;
  char text[kValueBufferSize];
  if (platform::GetPrivateProfileString(kDebugSection, kKeyLowMemDoNotCare, "", text, sizeof text,
                                        file.c_str()) != 0) {
    int16_t v;
    if (ParseInt(text, &v) != nullptr) {
      s.lowMemDoNotCare = v;
    }
  }

  // Must be set before ReadWindowPosition, which clamps the window to s.desktopRect.
  s.desktopRect = desktop;
  // The two rectangles start out different, so that without a saved position WriteSettings sees a
  // change and writes the window's position.
  s.savedWindowRect = Rect{kRectUnset, kRectUnset, 32767, 32767};
  s.windowRect = Rect{-1, -1, -1, -1};
  ReadWindowPosition(file, s);

  ReadPorts(file, s);

  ReadCompared(file, STR_SECTION_FILE, STR_KEY_EXCEPTION, &s.exceptionFlag, &s.exceptionFlagRead);
  ReadCompared(file, STR_SECTION_FILE, STR_KEY_MASK, &s.maskIndex, &s.maskIndexRead);
  ReadOpenDirectory(file, s);

  ReadCompared(file, STR_SECTION_PLAY_MODE, STR_KEY_AUTO_REPEAT, &s.autoRepeat, &s.autoRepeatRead);
  ReadCompared(file, STR_SECTION_PLAY_MODE, STR_KEY_AUTO_PLAY, &s.autoPlay, &s.autoPlayRead);
  int16_t switches;
  if (ReadIntSetting(file, STR_SECTION_DISPLAY, STR_KEY_SWITCHES, &switches)) {
    // The cast restores the bit pattern: "0x8001" arrives as a negative int16_t and becomes 0x8001
    // again.
    s.displaySwitches = static_cast<uint16_t>(switches);
    s.displaySwitchesRead = s.displaySwitches;
  } else {
    s.displaySwitchesRead = kSwitchesNotRead;
  }

  ReadEngineDefaults(file, s);
}

void WriteSettings(PlayerSettings& s) {
  const std::string file = SettingsFileName();
  const platform::ProfileReadBatch batch;  // each write reads the file again, once
  char text[kValueBufferSize];

  if (!(s.windowRect == s.savedWindowRect)) {
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", s.windowRect.left, s.windowRect.top,
                  s.windowRect.right, s.windowRect.bottom);
    WriteSetting(file, STR_SECTION_DISPLAY, STR_KEY_MAIN_WIN_POS, text);
  }

  WriteFlagIfChanged(file, STR_SECTION_FILE, STR_KEY_EXCEPTION, s.exceptionFlag,
                     &s.exceptionFlagRead);
  if (s.maskIndex != s.maskIndexRead) {
    std::snprintf(text, sizeof text, "%d", s.maskIndex);
    WriteSetting(file, STR_SECTION_FILE, STR_KEY_MASK, text);
    s.maskIndexRead = s.maskIndex;
  }

  SettingName name;
  // The folder has no as-read copy; it is compared with what the file holds at this moment, and an
  // empty or missing entry is always replaced.
  if (NameSetting(STR_SECTION_FILE, STR_KEY_DIRECTORY, &name)) {
    platform::GetPrivateProfileString(name.section, name.key, "", text, sizeof text, file.c_str());
    // Exact comparison: on a case-sensitive file system two spellings are two folders.
    if (text[0] == '\0' || std::strcmp(text, s.openDirectory) != 0) {
      platform::WritePrivateProfileString(name.section, name.key, s.openDirectory, file.c_str());
    }
  }

  WriteFlagIfChanged(file, STR_SECTION_PLAY_MODE, STR_KEY_AUTO_REPEAT, s.autoRepeat,
                     &s.autoRepeatRead);
  WriteFlagIfChanged(file, STR_SECTION_PLAY_MODE, STR_KEY_AUTO_PLAY, s.autoPlay, &s.autoPlayRead);

  if (s.displaySwitches != s.displaySwitchesRead) {
    // Hexadecimal lets all 16 bits be read back: ParseInt takes "0x8001", but would refuse the
    // same number as decimal 32769.
    std::snprintf(text, sizeof text, "0x%04X", s.displaySwitches);
    WriteSetting(file, STR_SECTION_DISPLAY, STR_KEY_SWITCHES, text);
    s.displaySwitchesRead = s.displaySwitches;
  }
}

}  // namespace taktor::player
