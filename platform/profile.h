// Profile (INI) files with the semantics of the old private profile functions: case-insensitive
// sections and keys, defaults for missing keys, results cut to the caller's buffer, writes that
// keep the rest of the file. A bare file name lives in the configuration folder:
// $TAKTOR_CONFIG_DIR, else $XDG_CONFIG_HOME/taktor, else ~/.config/taktor.
#pragma once

#include <cstdint>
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
// file and the folder when needed. True on success.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// The configuration folder (without a trailing '/').
std::string ConfigDirectory();
// Where a profile file name is kept: names with a '/' stand as they are.
std::string ProfilePath(const char* file);

}  // namespace taktor::platform
