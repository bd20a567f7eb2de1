// Small helpers for the commands' option parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace taktor::cli {

// A whole-string decimal integer ("-1", "120"), else nothing.
std::optional<long> ParseWholeInt(const std::string& text);
// A whole-string non-negative decimal number of digits with at most one '.' ("20", "0.5"),
// else nothing.
std::optional<double> ParseWholeNumber(const std::string& text);
// The reset mask bit named by --gs, --gm or --all-controllers, else nothing.
std::optional<uint32_t> ResetOptionMask(const std::string& option);
// The extension of `path` in lower case (".mid"), "" when there is none.
std::string LowerExtension(const std::string& path);

}  // namespace taktor::cli
