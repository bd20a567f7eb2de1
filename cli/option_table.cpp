/*
 * Fills tables with the reset, loop, fade and gain options, and walks an argument list against
 * such a table. An option's action checks its value, stores it through a pointer and returns an
 * error text, empty on success. ParseOptions runs the actions in argument order and stops at the
 * first error, so values stored before it stay. ApplyLoopLimit later hands the loop and fade
 * values to the engine.
 */
#include "cli/option_table.h"

#include "cli/arg_parse.h"
#include "cli/engine_session.h"
#include "cli/stdin_song.h"
#include "platform/midi/synth/builtin_synth_device.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {

void AddResetOptions(std::vector<Option>& table, uint32_t* mask,
                     const std::function<void()>& also) {
  for (const char* name : {"--gs", "--gm", "--all-controllers"}) {
    // Every name in this list must be one that ResetOptionMask knows, as its result is
    // dereferenced directly.
    const uint32_t bit = *ResetOptionMask(name);
    table.push_back({name, nullptr, false, [mask, bit, also](const std::string&) {
                       *mask |= bit;
                       // `also` may be empty, and calling an empty std::function throws.
                       if (also) {
                         also();
                       }
                       return std::string();
                     }});
  }
}

namespace {
// Both limits fit in 16 bits, so the casts after the range checks lose nothing.
constexpr long kMaxLoops = 999;
constexpr long kMaxFadeSeconds = 600;
}  // namespace

void AddLoopOptions(std::vector<Option>& table, uint16_t* loops, std::optional<uint16_t>* fade) {
  table.push_back({"--loops", nullptr, true, [loops](const std::string& v) {
                     const auto n = ParseWholeInt(v);
                     if (!n || *n < 0 || *n > kMaxLoops) {
                       return "--loops wants a number of passes from 0 (for ever) to 999, not '" +
                              v + "'";
                     }
                     *loops = static_cast<uint16_t>(*n);
                     return std::string();
                   }});
  table.push_back({"--fade", nullptr, true, [fade](const std::string& v) {
                     const auto n = ParseWholeInt(v);
                     if (!n || *n < 0 || *n > kMaxFadeSeconds) {
                       return "--fade wants a number of seconds from 0 to 600, not '" + v + "'";
                     }
                     *fade = static_cast<uint16_t>(*n);
                     return std::string();
                   }});
}

void AddGainOption(std::vector<Option>& table, std::optional<double>* gainDb) {
  table.push_back({"--gain", nullptr, true, [gainDb](const std::string& v) {
                     // The sign is taken off before parsing and put back afterwards: "-6" is
                     // parsed as "6" and stored as -6.
                     const bool negative = !v.empty() && v[0] == '-';
                     const bool sign = negative || (!v.empty() && v[0] == '+');
                     const auto n = ParseWholeNumber(sign ? v.substr(1) : v);
                     const double db = n ? (negative ? -*n : *n) : 0;
                     if (!n || db < platform::kMinGainDb || db > platform::kMaxGainDb) {
                       return "--gain wants a number of dB from -60 to +20, not '" + v + "'";
                     }
                     *gainDb = db;
                     return std::string();
                   }});
}

// The default fade stands in only when `fade` is empty; an explicit --fade 0 is passed on as 0.
void ApplyLoopLimit(uint16_t loops, std::optional<uint16_t> fade) {
  TaktorSetWord(EngineSession::kClient, PROP_LOOP_PASSES, loops);
  TaktorSetWord(EngineSession::kClient, PROP_LOOP_FADE_SECONDS, fade.value_or(kDefaultFadeSeconds));
}

bool ParseOptions(Command command, const Args& args, std::span<const Option> table,
                  const OptionAction& operand) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (!optionsEnded && a == "--") {
      optionsEnded = true;  // everything after it is an operand, even when it starts with '-'
    } else if (a == "-") {
      // Standard input as a song.
      const std::string path = StdinSongPath();
      // An empty path ends the parse without a usage message from here.
      if (path.empty()) {
        return false;
      }
      error = operand(path);
    } else if (optionsEnded || a.empty() || a[0] != '-') {
      error = operand(a);
    } else {
      // "--name=value" gives a long option its value in the same argument, and "-xVALUE" a
      // short one.
      const bool isLong = a.rfind("--", 0) == 0;
      const size_t equals = isLong ? a.find('=') : std::string::npos;
      // "--loops=3" has its '=' at 7, which leaves "--loops"; with no '=', npos keeps the whole
      // argument. A short option's name is its first two characters.
      const std::string name = isLong ? a.substr(0, equals) : a.substr(0, 2);
      const Option* option = nullptr;
      for (const Option& o : table) {
        if (name == o.name || (o.shortName != nullptr && name == o.shortName)) {
          option = &o;
          break;
        }
      }
      // Text joined to a short option can only be its value, so flags run together are refused as
      // unknown.
      if (!isLong && a.size() > 2) {
        if (option != nullptr && option->takesValue) {
          error = option->apply(a.substr(2));
        } else {
          error = "unknown option " + a;
        }
      } else if (option == nullptr) {
        error = "unknown option " + name;
      } else if (!option->takesValue) {
        // Even an empty value is refused for a flag: "--gs=" is an error.
        error = equals == std::string::npos ? option->apply("") : name + " takes no value";
      } else if (equals != std::string::npos) {
        // Cut at the first '=', so the value may be empty or hold more of them; the action judges
        // it.
        error = option->apply(a.substr(equals + 1));
      } else if (i + 1 >= args.size()) {
        error = a + " needs a value";
      } else {
        // The next argument is taken even when it starts with '-', which lets "--transpose -3"
        // work; advancing `i` keeps it from being parsed again.
        error = option->apply(args[++i]);
      }
    }
    if (!error.empty()) {
      UsageError(command, error);
      return false;
    }
  }
  return true;
}

}  // namespace taktor::cli
