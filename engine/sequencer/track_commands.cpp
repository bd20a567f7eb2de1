// One track's turn at an instant, for both play paths: reads the track's events until one of
// them lets time pass, keeping the track's notes, loops, same-measure references and channel,
// and hands every message to the path's TrackOutput. Allocates nothing.
#include "engine/sequencer/track_commands.h"

#include "engine/sequencer/endless_passes.h"
#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/mix_control.h"
#include "engine/song/event_commands.h"
#include "engine/song/track_events.h"
#include "engine/song/track_flow.h"

namespace taktor::engine {
namespace {

using interpreter_detail::kChannelOff;
using interpreter_detail::kMaxEventsWithoutTime;
using interpreter_detail::Silence;
using interpreter_detail::Sounds;

// The channel command: 1-16 port A, 17-32 port B, anything else switches the track off.
void ChangeChannel(TrackState& track, uint8_t p1) {
  if (p1 >= 1 && p1 <= 16) {
    track.port = 0;
    track.channel = p1 - 1;
  } else if (p1 >= 17 && p1 <= 32) {
    track.port = 1;
    track.channel = p1 - 17;
  } else {
    track.channel = kChannelOff;
    Silence(track);
  }
}

// A note: a key that still sounds in this track on the same port and channel only gets the
// new gate; otherwise a note-on goes out and its note-off is queued with the key as sounded, so
// a transpose that changes meanwhile cannot strand it. Notes pushed outside 0..127 by the key
// shift and the transpose, notes of muted channels and tracks, and notes beyond the 34 the
// track can hold are dropped.
bool PlayNote(TrackState& track, const TrackEvent& event, TrackOutput& out) {
  const uint16_t gate = event.gate;
  const uint8_t velocity = event.p2;
  if (!Sounds(track) || gate == 0 || velocity == 0) {
    return true;
  }
  if (NoteMuted(track, track.port, track.channel)) {
    return true;
  }
  const int key = event.command + track.keyShift + MixTranspose(track);
  if (key < 0 || key > 127) {
    return true;
  }
  const uint8_t portChannel = static_cast<uint8_t>(track.port << 4 | track.channel);
  // The walk ends once every sounding note was seen and a free slot found.
  PendingNoteOff* free = nullptr;
  int left = track.pendingNoteOffs;
  for (PendingNoteOff& entry : track.noteOffTable) {
    if (entry.inUse) {
      if (entry.portChannel == portChannel && entry.key == key) {
        interpreter_detail::ScheduleNoteOff(track, entry, gate);
        return true;
      }
      --left;
    } else if (free == nullptr) {
      free = &entry;
    }
    if (left == 0 && free != nullptr) {
      break;
    }
  }
  if (free == nullptr) {
    return true;
  }
  if (!out.ChannelMessage(track, 0x90, static_cast<uint8_t>(key), velocity)) {
    return false;
  }
  *free = {0,
           1,
           static_cast<uint8_t>(key),
           portChannel,
           static_cast<uint8_t>(track.channel),
           static_cast<uint8_t>(track.port)};
  interpreter_detail::ScheduleNoteOff(track, *free, gate);
  ++track.pendingNoteOffs;
  return true;
}

bool Exclusive(const TrackState& track, const uint8_t* message, uint16_t n, TrackOutput& out) {
  if (n == 0) {
    return true;
  }
  if (!out.Exclusive(track, message, n)) {
    return false;
  }
  NoteDrumExclusive(track.port, message, n);
  return true;
}

bool UserExclusive(TrackState& track, const uint8_t* event, TrackOutput& out) {
  uint8_t message[interpreter_detail::kUserExclusiveMessageSize];
  return Exclusive(track, message, interpreter_detail::BuildUserExclusive(track, event, message),
                   out);
}

// The 0x98 event and the continuation events after it, which it consumes once sent.
bool TrackExclusive(TrackState& track, const uint8_t* event, TrackOutput& out) {
  uint8_t message[kBlockDataSize];
  const uint8_t* next = nullptr;
  const uint16_t n = interpreter_detail::BuildTrackExclusive(track, event, message, &next);
  if (!Exclusive(track, message, n, out)) {
    return false;
  }
  track.currentEvent = next;
  return true;
}

bool RolandParameter(TrackState& track, uint8_t p1, uint8_t p2, TrackOutput& out) {
  uint8_t message[interpreter_detail::kRolandMessageSize];
  return Exclusive(track, message, interpreter_detail::BuildRolandParameter(track, p1, p2, message),
                   out);
}

bool BankAndProgram(TrackState& track, uint8_t program, uint8_t bank, TrackOutput& out) {
  if (!out.BankAndProgramRoom(track)) {
    return false;
  }
  out.ChannelMessage(track, 0xB0, 0x00, bank);
  out.ChannelMessage(track, 0xB0, 0x20, 0x00);
  out.ChannelMessage(track, 0xC0, program);
  return true;
}

void EndMeasure(TrackState& track, TrackOutput& out) {
  if (track.sameMeasureReturn != nullptr) {
    track.currentEvent = track.sameMeasureReturn;
    track.sameMeasureReturn = nullptr;
  }
  ++track.measureCounter;
  out.MeasureEnded(track.measureCounter);
}

void SameMeasure(TrackState& track, const uint8_t* event, TrackOutput& out) {
  if (track.sameMeasureReturn != nullptr) {
    EndMeasure(track, out);  // a reference inside a borrowed measure ends it
    return;
  }
  track.sameMeasureReturn = track.currentEvent;
  track.currentEvent = FollowSameMeasure(event, track, track.currentEvent);
}

// The commands that sound only while the track is live; false when the output lacks room.
bool SoundingCommand(TrackState& track, const uint8_t* event, const TrackEvent& e,
                     TrackOutput& out) {
  switch (e.command) {
    case command::kTrackExclusive:
      return TrackExclusive(track, event, out);
    case command::kRolandParameter:
      return RolandParameter(track, e.p1, e.p2, out);
    case command::kBankAndProgram:
      return BankAndProgram(track, e.p1, e.p2, out);
    case command::kMidiChannel:
      ChangeChannel(track, e.p1);
      return true;
    case command::kChannelPressure:
      return out.ChannelMessage(track, 0xD0, e.p1);
    case command::kControlChange:
      return out.ChannelMessage(track, 0xB0, e.p1, e.p2);
    case command::kProgramChange:
      return out.ChannelMessage(track, 0xC0, e.p1);
    case command::kKeyPressure:
      return out.ChannelMessage(track, 0xA0, e.p1, e.p2);
    case command::kPitchBend:
      return out.ChannelMessage(track, 0xE0, e.p1, e.p2);
    default:
      return true;
  }
}

bool IsSoundingCommand(uint8_t c) {
  return c == command::kTrackExclusive || c == command::kRolandParameter ||
         c == command::kBankAndProgram || c == command::kMidiChannel ||
         (c >= command::kChannelPressure && c <= command::kPitchBend);
}

// The commands that act whether or not the track sounds. `step` comes in as the event's step
// and is set to 0 for the events whose step is not a time.
void TrackCommand(TrackState& track, const uint8_t* event, const TrackEvent& e, uint16_t& step,
                  TrackOutput& out) {
  switch (e.command) {
    case command::kRolandBaseAddress:
      track.rolandAddressHigh = e.p1;
      track.rolandAddressMid = e.p2;
      return;
    case command::kRolandDevice:
      track.rolandDevice = e.p1;
      track.rolandModel = e.p2;
      return;
    case command::kTempoChange:
      out.TempoChange(track, TempoRatioOf(e), e.p2);
      return;
    case command::kKeySignature:
    case command::kComment:
    case command::kContinuation:
      step = 0;
      return;
    case command::kLoopEnd: {
      step = 0;
      const int depth = track.loopDepth;
      track.currentEvent = EndLoop(track, track.currentEvent, e.step);
      // Back at the start of an endless loop (a count of 0): a new pass begins.
      if (depth > 0 && track.loopDepth == depth && track.loopStack[depth - 1].remaining == 0) {
        NoteEndlessPass(track, out.LoopStartTick());
      }
      return;
    }
    case command::kLoopStart:
      step = 0;
      StartLoop(track, out.LoopStartTick());
      return;
    case command::kSameMeasure:
      step = 0;
      SameMeasure(track, event, out);
      return;
    case command::kMeasureEnd:
      step = 0;
      EndMeasure(track, out);
      return;
    default:
      return;
  }
}

// Executes the event (currentEvent already points past it; `event` points at it); false when
// the output lacks room.
bool Execute(TrackState& track, const uint8_t* event, uint16_t& step, TrackOutput& out) {
  const TrackEvent e = ReadEvent(event);
  if (e.command < command::kFirstCommand) {
    return PlayNote(track, e, out);
  }
  if (e.command >= command::kFirstUserExclusive && e.command <= command::kLastUserExclusive) {
    return !Sounds(track) || UserExclusive(track, event, out);
  }
  if (IsSoundingCommand(e.command)) {
    return !Sounds(track) || SoundingCommand(track, event, e, out);
  }
  TrackCommand(track, event, e, step, out);
  return true;
}

}  // namespace

bool RunTrackEvents(TrackState& track, TrackOutput& out) {
  for (;;) {
    const uint8_t* event = track.currentEvent;
    if (event[0] == command::kEndOfTrack) {
      Silence(track);
      track.active = 0;
      track.stepCountdown = 0;
      return true;
    }
    if (track.eventsWithoutTime >= kMaxEventsWithoutTime) {
      FailTrack(track, TRACK_ERR_LOOP_DEPTH);
      continue;  // reads the end event next
    }
    if (!out.EventRoom(track)) {
      return false;
    }
    track.currentEvent = NextEvent(event);
    uint16_t step = ReadEvent(event).step;
    if (!Execute(track, event, step, out)) {
      track.currentEvent = event;
      return false;
    }
    if (step != 0) {
      track.stepCountdown = step;
      track.eventsWithoutTime = 0;
      return true;
    }
    ++track.eventsWithoutTime;
  }
}

}  // namespace taktor::engine
