/*
 * Commands are stored before the optional hook runs, so a hook already finds its own command last
 * in the list; without a hook the result is 0.
 */
#include "tests/window/recording_target.h"

namespace taktor::window {

intptr_t RecordingTarget::HandleCommand(uint16_t code, intptr_t lParam) {
  commands.emplace_back(code, lParam);
  return onCommand ? onCommand(code, lParam) : 0;
}

std::vector<uint16_t> RecordingTarget::Codes() const {
  std::vector<uint16_t> codes;
  for (const Command& command : commands) {
    codes.push_back(command.first);
  }
  return codes;
}

}  // namespace taktor::window
