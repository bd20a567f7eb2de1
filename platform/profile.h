// Profile (INI) files with the semantics of the old private profile functions: case-insensitive
// sections and keys, defaults for missing keys, results cut to the caller's buffer, writes that
// keep the rest of the file. A bare file name lives in the configuration folder:
// $TAKTOR_CONFIG_DIR, else $XDG_CONFIG_HOME/taktor, else ~/.config/taktor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace taktor::platform {

// Copies the value (or `def` when the key is missing) into `buffer`, at most size - 1 characters
// and a NUL; returns the number of characters copied. A null key lists the section's keys
// (NUL-separated, doubly NUL-terminated).
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* buffer, uint32_t size, const char* file);
// The value parsed as a decimal integer (leading blanks, sign, digits), `def` when missing.
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t def, const char* file);
// Writes `value`; a null value deletes the key, a null key deletes the section. Creates the
// file and the folder when needed. True on success. A section, key or value holding a line end
// (CR or LF) is refused and the file left as it was: the line would become several, and a value
// could plant keys of its own.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// Where the profile functions keep their files: in the file system (ProfilePath), unless a
// test installed a store of its own. Calls come one at a time (the functions hold a mutex).
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // The text of the profile file `file` (a name as the functions take it); empty for a missing
  // file, nothing when it cannot be read.
  virtual std::optional<std::string> Read(const char* file) = 0;
  // Replaces the file's text; true on success.
  virtual bool Write(const char* file, const std::string& text) = 0;
};
// Installs `store` (null: the file system again).
void SetProfileStore(ProfileStore* store);

// While one lives (on any thread; they nest), each profile file is found and read once: later
// calls on the same name take the text of the first read, and a write through these functions
// drops it, so that the next call reads the file again. For a run of reads of the same files,
// such as the settings of a start-up; a change made meanwhile by another process is seen after.
class ProfileReadBatch {
 public:
  ProfileReadBatch();
  ~ProfileReadBatch();
  ProfileReadBatch(const ProfileReadBatch&) = delete;
  ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};

// The configuration folder (without a trailing '/').
std::string ConfigDirectory();
// Where a profile file name is kept: names with a '/' stand as they are.
std::string ProfilePath(const char* file);

}  // namespace taktor::platform
