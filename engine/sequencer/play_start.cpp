/*
 * Prepares a play in a fixed order: options, song, silent run to the start tick, message list,
 * then the rings. The silent run yields the chase that SetPlayMessages joins to the control file
 * messages, so it must come before the list is written out.
 */
#include "engine/sequencer/play_start.h"

#include <memory>

#include "engine/engine_state.h"
#include "engine/sequencer/channel_view.h"
#include "engine/sequencer/control_to_ring.h"
#include "engine/sequencer/delivery_mix.h"
#include "engine/sequencer/output_ring.h"
#include "engine/sequencer/play_messages.h"
#include "engine/sequencer/silent_run.h"
#include "engine/song/song_prepare.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
void ApplyPlayOptions() {
  const uint32_t mask = g_engine.optionMask;
  g_engine.useNoteOffMsg8nxx40 = (mask & OPT_NOTE_OFF_8N) != 0 ? 1 : 0;
  g_engine.sendAllNoteOff = (mask & OPT_ALL_NOTES_OFF) != 0 ? 1 : 0;
  g_engine.sendActiveSensing = (mask & OPT_ACTIVE_SENSING) != 0 ? 1 : 0;
  g_engine.retriggerMode = (mask & OPT_RETRIGGER) != 0 ? 1 : 0;
  // In MIDI a note-on with velocity 0 acts as a note-off, so 0x90 pairs with 0x00 and can share
  // running status with note-ons; the option selects 0x80 with 0x40.
  g_engine.noteOffStatus = g_engine.useNoteOffMsg8nxx40 != 0 ? 0x80 : 0x90;
  g_engine.noteOffVelocity = g_engine.useNoteOffMsg8nxx40 != 0 ? 0x40 : 0x00;
}

std::unique_ptr<ChannelChase> GoSilentlyTo(uint32_t tick) {
  g_engine.startPoint = StartPoint{};
  if (tick == 0) {
    return nullptr;
  }
  auto chase = std::make_unique<ChannelChase>();
  g_engine.startPoint = RunSilently(tick, *chase);
  g_engine.currentMeasure.store(g_engine.startPoint.measure);
  return chase;
}

bool StartPlay(const PlayStart& start) {
  ApplyPlayOptions();
  PrepareSong();
  const std::unique_ptr<ChannelChase> chase = GoSilentlyTo(start.startTick);
  SetPlayMessages(start.controlFiles ? &LoadedControlMessages() : nullptr, chase.get());
  ResetChannelView();
  if (start.channelsAtDelivery) {
    BeginMixAtDelivery();
  }
  bool preRoll = start.preRoll;
  if (start.preRoll) {
    ResetToRing(RESET_START, 0, start.ports);
    ResetToRing(RESET_CC_VOLUME, 127, start.ports);
  }
  if (!PlayMessages().messages.empty()) {
    // The call stands left of the || so that it runs even when preRoll is already true; swapped,
    // the messages would be skipped after a reset pre-roll.
    preRoll = ControlMessagesToRing(PlayMessages(), start.ports) || preRoll;
  }
  if (preRoll) {
    RingPut1(0, REC_PREROLL_END);
    RingPut1(1, REC_PREROLL_END);
  }
  return preRoll;
}

}  // namespace taktor::engine
