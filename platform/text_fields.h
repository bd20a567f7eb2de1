// The text fields of a song header as the user should see them: title and memo lines without
// their padding, still in the song's own bytes (Shift-JIS).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace taktor::platform {

// The field up to its first NUL, without trailing blanks.
std::string TrimField(const char* field, size_t size);
// The 12 memo lines of `lineSize` bytes (28 in RCP files, 30 in RCP3.0 files), each trimmed;
// trailing empty lines are left out.
std::vector<std::string> MemoLines(const char* memo, size_t lineSize = 28);

}  // namespace taktor::platform
