// The open dialog's history of folders: at most 8, most recent first, kept in [File] of the
// settings file as Directory, Directory 1 ... Directory 7. Entry 0 is also the folder the dialog
// opens in (PlayerSettings::openDirectory).
#pragma once

#include <string>
#include <vector>

#include "player/core/player_state.h"

namespace taktor::player {

inline constexpr size_t kDirectoryHistorySize = 8;

// The stored history, up to the first empty key.
std::vector<std::string> ReadDirectoryHistory();

// Moves `folder` to the top: every entry above its old place moves one down; it is not kept
// twice, and the ninth falls off.
void UpdateDirectoryHistory(std::vector<std::string>& history, const std::string& folder);

// Writes each entry whose stored value differs; keys past the last entry are left alone.
// Entry 0 becomes `settings.openDirectory`.
void SaveDirectoryHistory(const std::vector<std::string>& history, PlayerSettings& settings);

}  // namespace taktor::player
