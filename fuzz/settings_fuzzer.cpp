// The player's settings reader and writer on arbitrary settings files. A run reads the file,
// changes the settings to values taken from the input, writes them and reads the file again:
// what is read back must be what was written, and what was not written must read as before.
//
// A write adds no line but those of the keys it writes and their sections (a folder holding a
// line end must not plant settings).
//
// Input: the text of Taktor.ini, then a line "%%", then the bytes the new values are made of.
// The file is kept in memory, so that a run costs no file system calls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/profile.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/memory_profiles.h"
#include "platform/testing/recording_midi_out.h"
#include "player/core/player_state.h"
#include "player/core/settings/player_settings.h"
#include "player/core/settings/setting_names.h"

namespace taktor::fuzz {
namespace {

using player::PlayerSettings;
using player::Rect;

constexpr Rect kDesktop{0, 0, 1920, 1080};

// Reads the new values from the input's bytes, two at a time; zeros once they run out.
class ValueBytes {
 public:
  explicit ValueBytes(std::string_view bytes) : bytes_(bytes) {}
  int16_t Int16() {
    uint16_t v = 0;
    for (int i = 0; i < 2; ++i) {
      v = static_cast<uint16_t>(v << 8 | Byte());
    }
    return static_cast<int16_t>(v);
  }
  uint8_t Byte() {
    if (at_ >= bytes_.size()) {
      return 0;
    }
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  std::string_view Rest() const { return bytes_.substr(at_ < bytes_.size() ? at_ : bytes_.size()); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// The values a user can give: flags 0 or 1, a mask index from 0, a folder path (any bytes but
// NUL: a folder name may hold a line end).
void ChangeSettings(PlayerSettings& s, ValueBytes& in) {
  const uint8_t which = in.Byte();  // a bit per value: change it or keep what was read
  if ((which & 0x01) != 0) {
    s.windowRect = Rect{in.Int16(), in.Int16(), in.Int16(), in.Int16()};
  }
  if ((which & 0x02) != 0) {
    s.exceptionFlag = in.Byte() & 1;
  }
  if ((which & 0x04) != 0) {
    s.maskIndex = static_cast<int16_t>(in.Int16() & 0x7FFF);
  }
  if ((which & 0x08) != 0) {
    s.autoRepeat = in.Byte() & 1;
  }
  if ((which & 0x10) != 0) {
    s.autoPlay = in.Byte() & 1;
  }
  if ((which & 0x20) != 0) {
    s.displaySwitches = static_cast<uint16_t>(in.Int16());
  }
  if ((which & 0x40) != 0) {
    std::string folder;
    for (char c : in.Rest()) {
      if (c != '\0' && folder.size() < player::kPathBufferSize - 1) {
        folder.push_back(c);
      }
    }
    std::snprintf(s.openDirectory, sizeof s.openDirectory, "%s", folder.c_str());
  }
}

bool HoldsLineEnd(const char* text) {
  return std::strpbrk(text, "\r\n") != nullptr;
}

// What reading must give after the write, from the settings as they were written and the folder
// as it was read.
PlayerSettings Expected(const PlayerSettings& before, const char* folderRead) {
  PlayerSettings e = before;
  if (!(before.windowRect == before.savedWindowRect)) {
    e.savedWindowRect = before.windowRect;
  }
  if (before.exceptionFlag != before.exceptionFlagRead) {
    e.exceptionFlag = before.exceptionFlag != 0 ? 1 : 0;
  }
  if (before.autoRepeat != before.autoRepeatRead) {
    e.autoRepeat = before.autoRepeat != 0 ? 1 : 0;
  }
  if (before.autoPlay != before.autoPlayRead) {
    e.autoPlay = before.autoPlay != 0 ? 1 : 0;
  }
  if (before.openDirectory[0] == '\0') {
    const std::string home = player::DefaultOpenDirectory();
    std::snprintf(e.openDirectory, sizeof e.openDirectory, "%s", home.c_str());
  } else if (HoldsLineEnd(before.openDirectory)) {
    // Refused by the writer: the file keeps the folder it had.
    std::snprintf(e.openDirectory, sizeof e.openDirectory, "%s", folderRead);
  }
  return e;
}

// A name as a lookup compares it: blanks at its ends trimmed, case folded.
std::string Folded(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  text = text.substr(0, text.find_last_not_of(" \t") + 1);
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return folded;
}

// The file's lines and how often each occurs, without the CRs that end them (a rewrite may
// give a line another line end) and without a byte order mark.
std::map<std::string, int> Lines(std::string_view text) {
  std::map<std::string, int> lines;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);  // the file's, not a line's
  }
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    ++lines[std::string(line)];
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The sections and keys the writer may add, folded.
struct Written {
  std::set<std::string> sections;
  std::set<std::string> keys;
};

Written WrittenNames() {
  const uint16_t keys[][2] = {
      {player::STR_SECTION_DISPLAY, player::STR_KEY_MAIN_WIN_POS},
      {player::STR_SECTION_DISPLAY, player::STR_KEY_SWITCHES},
      {player::STR_SECTION_FILE, player::STR_KEY_EXCEPTION},
      {player::STR_SECTION_FILE, player::STR_KEY_MASK},
      {player::STR_SECTION_FILE, player::STR_KEY_DIRECTORY},
      {player::STR_SECTION_PLAY_MODE, player::STR_KEY_AUTO_REPEAT},
      {player::STR_SECTION_PLAY_MODE, player::STR_KEY_AUTO_PLAY},
  };
  Written written;
  for (const auto& key : keys) {
    player::SettingName name;
    if (player::NameSetting(key[0], key[1], &name)) {
      written.sections.insert(Folded(name.section));
      written.keys.insert(Folded(name.key));
    }
  }
  return written;
}

// Every line the write added is a written key's, the header of a written key's section, or a
// blank line before such a header.
void CheckNothingPlanted(std::string_view before, std::string_view after) {
  static const Written written = WrittenNames();
  std::map<std::string, int> old = Lines(before);
  for (const auto& [line, count] : Lines(after)) {
    const int added = count - old[line];
    if (added <= 0 || Folded(line).empty()) {
      continue;
    }
    const std::string text = Folded(line);
    bool allowed = false;
    if (text.front() == '[') {
      const size_t close = text.find(']');
      allowed = close != std::string::npos &&
                written.sections.count(Folded(std::string_view(text).substr(1, close - 1))) != 0;
    } else if (const size_t equals = line.find('='); equals != std::string::npos) {
      allowed = written.keys.count(Folded(std::string_view(line).substr(0, equals))) != 0;
    }
    FUZZ_CHECK(allowed, "the write added the line \"" + line + "\"");
  }
}

std::string Describe(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

void CheckReadBack(const PlayerSettings& e, const PlayerSettings& got) {
  FUZZ_CHECK(got.savedWindowRect == e.savedWindowRect,
             "window position " + Describe(got.savedWindowRect) + ", written " +
                 Describe(e.savedWindowRect));
  FUZZ_CHECK(got.exceptionFlag == e.exceptionFlag, "Exception");
  FUZZ_CHECK(got.maskIndex == e.maskIndex,
             "Mask " + std::to_string(got.maskIndex) + ", written " + std::to_string(e.maskIndex));
  FUZZ_CHECK(
      std::strcmp(got.openDirectory, e.openDirectory) == 0,
      std::string("Directory \"") + got.openDirectory + "\", written \"" + e.openDirectory + "\"");
  FUZZ_CHECK(got.autoRepeat == e.autoRepeat, "AutoRepeat");
  FUZZ_CHECK(got.autoPlay == e.autoPlay, "AutoPlay");
  FUZZ_CHECK(got.displaySwitches == e.displaySwitches,
             "Switches " + std::to_string(got.displaySwitches) + ", written " +
                 std::to_string(e.displaySwitches));
  // Nothing of this was written: it reads as before.
  FUZZ_CHECK(got.lowMemDoNotCare == e.lowMemDoNotCare, "LoMemDoNotCare");
  FUZZ_CHECK(std::memcmp(got.portName, e.portName, sizeof got.portName) == 0, "port names");
  FUZZ_CHECK(std::memcmp(got.portResetFlags, e.portResetFlags, sizeof got.portResetFlags) == 0,
             "port resets");
  FUZZ_CHECK(got.mmePlayPeriod == e.mmePlayPeriod && got.smpuParsePeriod == e.smpuParsePeriod &&
                 got.engineOptions == e.engineOptions,
             "engine defaults");
}

platform::testing::MemoryProfiles& Profiles() {
  static platform::testing::MemoryProfiles profiles;
  return profiles;
}

void InstallDoubles() {
  static bool installed = [] {
    ScratchFolder();
    static platform::testing::ManualTime time;
    time.Install();
    static platform::testing::RecordingMidiOut midi(time);
    midi.Install();
    midi.AddDevice("Fuzz Synth");
    Profiles().Install();
    // Refused values are warned of on every run; the check below is what counts here.
    platform::SetLogLevel(platform::LogLevel::kError);
    return true;
  }();
  (void)installed;
}

}  // namespace
}  // namespace taktor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace taktor::fuzz;
  InstallDoubles();
  InputParts parts(data, size);
  const std::string_view ini = parts.Next("\n%%\n");
  const std::string file = taktor::player::SettingsFileName();
  Profiles().Put(file, std::string(ini));

  PlayerSettings settings;
  taktor::player::ReadSettings(settings, kDesktop);
  const std::string folderRead = settings.openDirectory;
  ValueBytes values(parts.Rest());
  ChangeSettings(settings, values);
  const PlayerSettings expected = Expected(settings, folderRead.c_str());
  taktor::player::WriteSettings(settings);

  PlayerSettings again;
  taktor::player::ReadSettings(again, kDesktop);
  CheckReadBack(expected, again);
  CheckNothingPlanted(ini, Profiles().Text(file).value_or(""));
  return 0;
}
