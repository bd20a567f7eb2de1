// One option parser for the commands of taktor-cli: each command lists its options in a table
// (names, whether a value follows, what the option does) and the parser walks the arguments
// through it, in order, stopping at the first error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "cli/commands.h"
#include "cli/usage.h"

namespace taktor::cli {

// What an option or an operand does with its text; "" when it was taken, else the message of
// the usage error.
using OptionAction = std::function<std::string(const std::string& value)>;

struct Option {
  const char* name;       // "--tempo"
  const char* shortName;  // "-o", or nullptr
  bool takesValue;        // the next argument is the option's value
  OptionAction apply;     // gets the value ("" for an option without one)
};

// The options --gs, --gm and --all-controllers: each adds its reset mask bit to `mask`, then
// calls `also` (when given).
void AddResetOptions(std::vector<Option>& table, uint32_t* mask,
                     const std::function<void()>& also = {});

// Walks `args`: an argument that starts with '-' must be an option of `table`, anything else is
// an operand. On a usage error it is reported for `command` and false returned.
// The options --loops N and --fade SECONDS of play and export: passes of an endless loop (0 =
// for ever) and the seconds of its fade-out.
void AddLoopOptions(std::vector<Option>& table, uint16_t* loops, std::optional<uint16_t>* fade);

// The option --gain DB of play and export: the built-in synth's level against its usual one,
// from -60 to +20 dB (a sign allowed: "-6", "+3.5").
void AddGainOption(std::vector<Option>& table, std::optional<double>* gainDb);

// The fade of an endless song's last pass, and of a WAV export's cut, when --fade is not given.
constexpr uint16_t kDefaultFadeSeconds = 8;

// Hands the loop limit to the open engine: `fade` seconds, or by default 8 (songs without an
// endless loop never reach the limit, so they never fade).
void ApplyLoopLimit(uint16_t loops, std::optional<uint16_t> fade);

bool ParseOptions(Command command, const Args& args, std::span<const Option> table,
                  const OptionAction& operand);

}  // namespace taktor::cli
