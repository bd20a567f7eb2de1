// The open dialog's file types: description|mask pairs, and matching a file name against a mask
// of one or more patterns ("*.rcp;*.r36").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taktor::player {

// Every stored form of a song first, then queue files.
inline constexpr char kFileTypesText[] =
    "Recomposer Files(*.rcp;*.r36;*.g36;*.g18)|*.rcp;*.r36;*.g36;*.g18|"
    "Sequence Files(*.rcq)|*.rcq|";

struct FileType {
  std::string description;
  std::string mask;
};

// The pairs of `text`, each ended by '|'; a pair without its mask is dropped. With none, the
// pairs of kFileTypesText.
std::vector<FileType> ParseFileTypes(std::string_view text);

// True when `name` matches one of the mask's patterns ('*' and '?' as wildcards), without regard
// to case: songs copied from old systems are often named in capitals.
bool MatchesMask(std::string_view name, std::string_view mask);

// The extensions the mask's patterns end with (".rcp"), each from its pattern's last '.'.
std::vector<std::string> MaskExtensions(std::string_view mask);

}  // namespace taktor::player
