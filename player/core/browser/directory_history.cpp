/*
 * Keeps a list of folders in memory and mirrors it to numbered keys of the settings file.
 * HistoryKey gives reading and saving the same key names, so the order survives a restart.
 * UpdateDirectoryHistory changes only the vector; the file and the settings follow when
 * SaveDirectoryHistory is called.
 */
#include "player/core/browser/directory_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "player/core/player_strings.h"
#include "player/core/settings/setting_names.h"

namespace taktor::player {
namespace {

// The key of entry `index`: "Directory", then "Directory 1" ... ("%s %u").
bool HistoryKey(size_t index, SettingName* name) {
  if (!NameSetting(STR_SECTION_FILE, STR_KEY_DIRECTORY, name)) {
    return false;
  }
  if (index > 0) {
    const std::string key = std::string(name->key) + " " + std::to_string(index);
    // An equal size is refused too, because the NUL is copied along with the key.
    if (key.size() >= sizeof name->key) {
      return false;
    }
    std::memcpy(name->key, key.c_str(), key.size() + 1);
  }
  return true;
}

}  // namespace

std::vector<std::string> ReadDirectoryHistory() {
  std::vector<std::string> history;
  const std::string file = SettingsFileName();
  for (size_t i = 0; i < kDirectoryHistorySize; ++i) {
    SettingName name;
    if (!HistoryKey(i, &name)) {
      break;
    }
    char value[kPathBufferSize];
    if (platform::GetPrivateProfileString(name.section, name.key, "", value, sizeof value,
                                          file.c_str()) == 0) {
      break;
    }
    history.emplace_back(value);
  }
  return history;
}

void UpdateDirectoryHistory(std::vector<std::string>& history, const std::string& folder) {
  // Names are compared byte for byte, so "/a" and "/a/" are two entries. With A, B, C stored,
  // choosing C gives C, A, B.
  auto old = std::find(history.begin(), history.end(), folder);
  if (old != history.end()) {
    history.erase(old);
  }
  history.insert(history.begin(), folder);
  if (history.size() > kDirectoryHistorySize) {
    history.resize(kDirectoryHistorySize);
  }
}

void SaveDirectoryHistory(const std::vector<std::string>& history, PlayerSettings& settings) {
  const std::string file = SettingsFileName();
  for (size_t i = 0; i < history.size() && i < kDirectoryHistorySize; ++i) {
    SettingName name;
    if (!HistoryKey(i, &name)) {
      break;
    }
    char stored[kPathBufferSize];
    platform::GetPrivateProfileString(name.section, name.key, "", stored, sizeof stored,
                                      file.c_str());
    // A missing key reads as empty, so a new entry differs and is written; choosing the top folder
    // again writes nothing.
    if (history[i] != stored) {
      platform::WritePrivateProfileString(name.section, name.key, history[i].c_str(), file.c_str());
    }
  }
  // An empty history leaves openDirectory as it was.
  if (!history.empty()) {
    std::snprintf(settings.openDirectory, sizeof settings.openDirectory, "%s",
                  history.front().c_str());
  }
}

}  // namespace taktor::player
