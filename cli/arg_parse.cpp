/*
 * Strict readers for option words. Each judges its whole argument and gives an empty result when
 * it does not fit, leaving the error message to the caller.
 */
#include "cli/arg_parse.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "taktor/taktor_ex.h"

namespace taktor::cli {

std::optional<uint32_t> ResetOptionMask(const std::string& option) {
  if (option == "--gs") {
    return RESET_GS;
  }
  if (option == "--gm") {
    return RESET_GM;
  }
  if (option == "--all-controllers") {
    return RESET_ALL_CONTROLLERS;
  }
  return std::nullopt;
}

std::optional<long> ParseWholeInt(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  // strtol sets errno on overflow but does not clear it, so an older error would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // "12x" leaves `end` at the 'x' and is refused.
  if (errno != 0 || end == text.c_str() || *end != '\0') {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseWholeNumber(const std::string& text) {
  // Checked first because strtod alone also takes signs, exponents and "inf"; "." fails for want
  // of a digit.
  if (text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find_first_of("0123456789") == std::string::npos || text.find('.') != text.rfind('.')) {
    return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0') {
    return std::nullopt;
  }
  return value;
}

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder, as in "a.b/song".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return "";
  }
  std::string ext = path.substr(dot);
  for (char& c : ext) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return ext;
}

}  // namespace taktor::cli
