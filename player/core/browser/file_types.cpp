/*
 * Splits file type text at '|' into pairs and masks at ';' into patterns; matching names and
 * listing extensions share the same pattern splitter.
 */
#include "player/core/browser/file_types.h"

#include <fnmatch.h>

namespace taktor::player {
namespace {

std::vector<std::string> Patterns(std::string_view mask) {
  std::vector<std::string> patterns;
  size_t start = 0;
  // Empty patterns are skipped: "*.a;;*.b" gives two, and an empty mask gives none and so matches
  // no name.
  while (start <= mask.size()) {
    size_t end = mask.find(';', start);
    if (end == std::string_view::npos) {
      end = mask.size();
    }
    if (end > start) {
      patterns.emplace_back(mask.substr(start, end - start));
    }
    start = end + 1;
  }
  return patterns;
}

std::vector<FileType> Pairs(std::string_view text) {
  std::vector<FileType> types;
  size_t at = 0;
  for (;;) {
    const size_t bar = text.find('|', at);
    if (bar == std::string_view::npos) {
      break;
    }
    // A mask counts only with its closing bar: "A|*.a|B|*.b" gives just the first pair.
    const size_t end = text.find('|', bar + 1);
    if (end == std::string_view::npos) {
      break;
    }
    if (end > bar + 1) {
      types.push_back({std::string(text.substr(at, bar - at)),
                       std::string(text.substr(bar + 1, end - bar - 1))});
    }
    at = end + 1;
  }
  return types;
}

}  // namespace

std::vector<FileType> ParseFileTypes(std::string_view text) {
  std::vector<FileType> types = Pairs(text);
  return types.empty() ? Pairs(kFileTypesText) : types;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  const std::string file(name);
  for (const std::string& pattern : Patterns(mask)) {
    // FNM_PERIOD keeps wildcards from matching a leading dot, so "*.rcp" does not match a file
    // named ".rcp".
    if (fnmatch(pattern.c_str(), file.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> MaskExtensions(std::string_view mask) {
  std::vector<std::string> extensions;
  for (const std::string& pattern : Patterns(mask)) {
    const size_t dot = pattern.rfind('.');
    // A pattern without a dot is passed on whole.
    extensions.push_back(dot == std::string::npos ? pattern : pattern.substr(dot));
  }
  return extensions;
}

}  // namespace taktor::player
