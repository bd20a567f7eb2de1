#include "cli/option_table.h"

#include "cli/arg_parse.h"

namespace taktor::cli {

void AddResetOptions(std::vector<Option>& table, uint32_t* mask, std::function<void()> also) {
  for (const char* name : {"--gs", "--gm", "--all-controllers"}) {
    const uint32_t bit = *ResetOptionMask(name);
    table.push_back({name, nullptr, false, [mask, bit, also](const std::string&) {
                       *mask |= bit;
                       if (also) {
                         also();
                       }
                       return std::string();
                     }});
  }
}

bool ParseOptions(Command command, const Args& args, std::span<const Option> table,
                  const OptionAction& operand) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (a.empty() || a[0] != '-') {
      error = operand(a);
    } else {
      const Option* option = nullptr;
      for (const Option& o : table) {
        if (a == o.name || (o.shortName != nullptr && a == o.shortName)) {
          option = &o;
          break;
        }
      }
      if (option == nullptr) {
        error = "unknown option " + a;
      } else if (!option->takesValue) {
        error = option->apply("");
      } else if (i + 1 >= args.size()) {
        error = a + " needs a value";
      } else {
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
