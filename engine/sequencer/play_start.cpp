/*
 * Turns the option mask into flags, prepares the song, then writes the pre-roll to the rings in
 * order: resets, control file messages, end marker.
 */
#include "engine/sequencer/play_start.h"

#include "engine/engine_state.h"
#include "engine/sequencer/control_to_ring.h"
#include "engine/sequencer/output_ring.h"
#include "engine/song/song_prepare.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
void ApplyPlayOptions() {
  const uint32_t mask = g_engine.optionMask;
  g_engine.useNoteOffMsg8nxx40 = (mask & OPT_NOTE_OFF_8N) != 0 ? 1 : 0;
  g_engine.sendAllNoteOff = (mask & OPT_ALL_NOTES_OFF) != 0 ? 1 : 0;
  g_engine.sendActiveSensing = (mask & OPT_ACTIVE_SENSING) != 0 ? 1 : 0;
  g_engine.retriggerMode = (mask & OPT_RETRIGGER) != 0 ? 1 : 0;
  // In MIDI a 0x90 message with velocity 0 is a note-off too; sharing the status of note-ons lets
  // running status omit more bytes.
  g_engine.noteOffStatus = g_engine.useNoteOffMsg8nxx40 != 0 ? 0x80 : 0x90;
  g_engine.noteOffVelocity = g_engine.useNoteOffMsg8nxx40 != 0 ? 0x40 : 0x00;
}

bool StartPlay(const PlayStart& start) {
  ApplyPlayOptions();
  PrepareSong();
  bool preRoll = start.preRoll;
  if (start.preRoll) {
    ResetToRing(RESET_START, 0, start.ports);
    ResetToRing(RESET_CC_VOLUME, 127, start.ports);
  }
  if (start.controlFiles) {
    // The call stands left of || so that it still runs when the resets have already made preRoll
    // true.
    preRoll = ControlMessagesToRing(LoadedControlMessages(), start.ports) || preRoll;
  }
  if (preRoll) {
    RingPut1(0, REC_PREROLL_END);
    RingPut1(1, REC_PREROLL_END);
  }
  return preRoll;
}

}  // namespace taktor::engine
