/*
 * Selects the message list for the next play and hands out its entries by index. Without a chase
 * the caller's list is used in place; with one, both sources are joined in a list kept here.
 */
#include "engine/sequencer/play_messages.h"

#include "engine/sequencer/channel_chase.h"

namespace taktor::engine {
namespace {

const ControlMessages kNone;
ControlMessages g_joined;
const ControlMessages* g_current = &kNone;

}  // namespace

void SetPlayMessages(const ControlMessages* controlFiles, const ChannelChase* chase) {
  if (chase == nullptr) {
    // Only the address is kept, so the caller's list must outlive its use by the play.
    g_current = controlFiles != nullptr ? controlFiles : &kNone;
    return;
  }
  g_joined = controlFiles != nullptr ? *controlFiles : ControlMessages{};
  chase->AppendTo(g_joined);
  g_current = &g_joined;
}

const ControlMessages& PlayMessages() {
  return *g_current;
}

bool PlayMessageBytes(uint16_t index, const uint8_t** bytes, uint16_t* n) {
  const ControlMessages& messages = *g_current;
  if (index >= messages.messages.size()) {
    return false;
  }
  const ControlMessage& message = messages.messages[index];
  *bytes = messages.bytes.data() + message.offset;
  *n = message.size;
  return true;
}

}  // namespace taktor::engine
