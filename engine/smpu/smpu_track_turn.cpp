// One track's turn on the S-MPU path: the events of Part of the interpreter shared with the MME
// path (notes, loops, same-measure references, channel changes), each message written as
// sequencer words. Before every event 4 words must be free; the longer messages check their
// own room. Runs where SmpuFillStep runs; allocates nothing.
#include "engine/smpu/smpu_track_turn.h"

#include "engine/sequencer/interpreter_detail.h"
#include "engine/smpu/smpu_path.h"
#include "engine/song/track_events.h"
#include "engine/song/track_flow.h"

namespace taktor::engine::smpu_detail {
namespace {

using interpreter_detail::ChangeChannel;
using interpreter_detail::kChannelOff;
using interpreter_detail::kEndOfTrack;
using interpreter_detail::kMaxEventsWithoutTime;
using interpreter_detail::Silence;
using interpreter_detail::Sounds;

// Covers the events that write at most one word pair: notes, channel messages and the immediate
// tempo change. They check nothing themselves, so an event that writes more needs its own check
// before its first word.
constexpr uint16_t kEventRoom = 4;
// Three pairs: two bank controllers and the program change.
constexpr uint16_t kBankProgramRoom = 6;
constexpr uint16_t kRolandRoom = 8;

uint16_t PortChannel(const TrackState& track) {
  return static_cast<uint16_t>(track.port << 4 | (track.channel & 0x0F));
}

// The first word holds the status kind above port and channel, the second the two data bytes. A
// note-on with key 60 and velocity 100 on port 1, channel 3 becomes 0x9013, 0x3C64.
void PutPair(uint16_t kind, const TrackState& track, uint8_t d1, uint8_t d2) {
  SmpuPutWord(static_cast<uint16_t>(kind << 8 | PortChannel(track)));
  SmpuPutWord(static_cast<uint16_t>(d1 << 8 | d2));
}

void PutExclusive(const TrackState& track, const uint8_t* message, uint16_t n) {
  SmpuPutExclusive(PortChannel(track), message, n);
}

uint16_t ExclusiveRoom(uint16_t n) {
  return SmpuExclusiveRoom(n);
}

// Returns true even when nothing is written: a dropped note counts as done, and its step still
// passes in RunSmpuTrackTurn, so the track stays in time.
bool PlayNote(TrackState& track, const TrackEvent& event) {
  const uint16_t gate = event.gate;
  const uint8_t velocity = event.p2;
  if (!Sounds(track) || gate == 0 || velocity == 0) {
    return true;
  }
  const int key = event.command + track.keyShift;
  // A transposed key outside the MIDI range is dropped, not wrapped: key 120 with a shift of 12
  // gives 132 and stays silent.
  if (key < 0 || key > 127) {
    return true;
  }
  const uint8_t portChannel = static_cast<uint8_t>(PortChannel(track));
  PendingNoteOff* free = nullptr;
  for (PendingNoteOff& entry : track.noteOffTable) {
    // A key already sounding on this port and channel gets no second note-on; its remaining gate
    // is replaced. With 10 left and a new gate of 24, the note lasts 24 from here.
    if (entry.inUse) {
      if (entry.portChannel == portChannel && entry.key == key) {
        entry.gateLeft = gate;
        return true;
      }
    } else if (free == nullptr) {
      free = &entry;
    }
  }
  // With the table full the note is left out, because without an entry nothing would record that
  // it has to be ended.
  if (free == nullptr) {
    return true;
  }
  // The entry keeps the transposed key, port and channel of the note-on, so its note-off can still
  // match after the track changes channel.
  free->gateLeft = gate;
  free->inUse = 1;
  free->key = static_cast<uint8_t>(key);
  free->portChannel = portChannel;
  free->channel = static_cast<uint8_t>(track.channel);
  free->port = static_cast<uint8_t>(track.port);
  ++track.pendingNoteOffs;
  PutPair(0x90, track, static_cast<uint8_t>(key), velocity);
  return true;
}

bool Exclusive(TrackState& track, const uint8_t* message, uint16_t n) {
  if (n == 0) {
    return true;
  }
  // The room for the whole message is checked before its first word, so a message is never left
  // half written.
  if (SmpuFreeWords() < ExclusiveRoom(n)) {
    return false;
  }
  PutExclusive(track, message, n);
  return true;
}

bool TrackExclusive(TrackState& track, const uint8_t* event) {
  uint8_t message[kBlockDataSize];
  const uint8_t* next = nullptr;
  const uint16_t n = interpreter_detail::BuildTrackExclusive(track, event, message, &next);
  if (!Exclusive(track, message, n)) {
    return false;
  }
  // The builder reports where the track goes on, which replaces the position set by the caller. On
  // lack of room this line is not reached and the event is repeated whole.
  track.currentEvent = next;
  return true;
}

bool RolandParameter(TrackState& track, uint8_t p1, uint8_t p2) {
  if (SmpuFreeWords() < kRolandRoom) {
    return false;
  }
  uint8_t message[interpreter_detail::kRolandMessageSize];
  PutExclusive(track, message, interpreter_detail::BuildRolandParameter(track, p1, p2, message));
  return true;
}

bool BankAndProgram(TrackState& track, uint8_t program, uint8_t bank) {
  if (SmpuFreeWords() < kBankProgramRoom) {
    return false;
  }
  // Controllers 0x00 and 0x20 select the bank and must come before the program change, since a
  // bank selection takes effect with the next program change.
  PutPair(0xB0, track, 0x00, bank);
  PutPair(0xB0, track, 0x20, 0x00);
  PutPair(0xC0, track, program, 0x00);
  return true;
}

// A tempo change: at once, or gliding one ratio step per song step inside the waits.
void TempoChange(uint8_t p1, uint8_t p2) {
  g_engine.tempoTarget.store(p1, std::memory_order_relaxed);
  g_engine.tempoStep.store(p2, std::memory_order_relaxed);
  // A step of 0 means at once: the ratio is set, the target cleared so that no glide is left, and
  // the tempo words written. Otherwise only target and step are stored here. A ratio of 32 is half
  // the prepared tempo, 64 the prepared tempo itself.
  if (p2 == 0) {
    g_engine.tempoRatio.store(p1, std::memory_order_relaxed);
    g_engine.tempoTarget.store(0, std::memory_order_relaxed);
    SmpuPutWord(static_cast<uint16_t>(SMPU_WORD_TEMPO | (g_engine.smpuBaseValue & 0xFF)));
    SmpuPutWord(SmpuImmediateTempoParameter(p1));
  }
}

void EndMeasure(TrackState& track) {
  // Inside a referenced measure, its end leads back to the event after the reference, and the
  // pointer is cleared so that the next measure end is an ordinary one.
  if (track.sameMeasureReturn != nullptr) {
    track.currentEvent = track.sameMeasureReturn;
    track.sameMeasureReturn = nullptr;
  }
  ++track.measureCounter;
  if (track.measureCounter > g_smpu.maxMeasure) {
    g_smpu.maxMeasure = track.measureCounter;
  }
  g_smpu.measurePending = 1;
}

void SameMeasure(TrackState& track, const uint8_t* event) {
  // A reference met while another is being followed is not followed in turn; it ends the measure,
  // so one return pointer is enough.
  if (track.sameMeasureReturn != nullptr) {
    EndMeasure(track);
    return;
  }
  track.sameMeasureReturn = track.currentEvent;
  track.currentEvent = FollowSameMeasure(event, track, track.currentEvent);
}

// Executes the event (currentEvent already past it); false when it must wait for room.
bool Execute(TrackState& track, const uint8_t* event, uint16_t& step) {
  const TrackEvent e = ReadEvent(event);
  const uint8_t command = e.command;
  const uint8_t p1 = e.p1;
  const uint8_t p2 = e.p2;
  if (command < 0x80) {
    return PlayNote(track, e);
  }
  if (command >= 0x90 && command <= 0x97) {
    if (!Sounds(track)) {
      return true;
    }
    uint8_t message[interpreter_detail::kUserExclusiveMessageSize];
    return Exclusive(track, message, interpreter_detail::BuildUserExclusive(track, event, message));
  }
  // A track that does not sound still runs its loops, measures, tempo changes and Roland address
  // and device settings; only its messages and channel changes are skipped.
  const bool sounds = Sounds(track);
  switch (command) {
    case 0x98:
      return !sounds || TrackExclusive(track, event);
    case 0xDD:
      track.rolandAddressHigh = p1;
      track.rolandAddressMid = p2;
      return true;
    case 0xDE:
      return !sounds || RolandParameter(track, p1, p2);
    case 0xDF:
      track.rolandDevice = p1;
      track.rolandModel = p2;
      return true;
    case 0xE2:
      return !sounds || BankAndProgram(track, p1, p2);
    case 0xE6:
      if (sounds) {
        ChangeChannel(track, p1);
      }
      return true;
    case 0xE7:
      TempoChange(TempoRatioOf(e), p2);
      return true;
    case 0xEA:
      if (sounds) PutPair(0xD0, track, p1, 0);
      return true;
    case 0xEB:
      if (sounds) PutPair(0xB0, track, p1, p2);
      return true;
    case 0xEC:
      if (sounds) PutPair(0xC0, track, p1, 0);
      return true;
    case 0xED:
      if (sounds) PutPair(0xA0, track, p1, p2);
      return true;
    case 0xEE:
      if (sounds) PutPair(0xE0, track, p1, p2);
      return true;
    case 0xF5:
    case 0xF6:
    case 0xF7:
      // For these events the step field is no time, so it is cleared and the track goes straight
      // on. The loop end at 0xF8 passes that field to EndLoop instead.
      step = 0;
      return true;
    case 0xF8:
      step = 0;
      track.currentEvent = EndLoop(track, track.currentEvent, e.step);
      return true;
    case 0xF9:
      step = 0;
      StartLoop(track, 0);
      return true;
    case 0xFC:
      step = 0;
      SameMeasure(track, event);
      return true;
    case 0xFD:
      step = 0;
      EndMeasure(track);
      return true;
    default:
      return true;
  }
}

}  // namespace

bool RunSmpuTrackTurn(TrackState& track) {
  for (;;) {
    const uint8_t* event = track.currentEvent;
    if (event[0] == kEndOfTrack) {
      Silence(track);
      track.active = 0;
      track.stepCountdown = 0;
      return true;
    }
    // Loops or references that hold no step would otherwise keep this turn, and the thread filling
    // the ring, running without end.
    if (track.eventsWithoutTime >= kMaxEventsWithoutTime) {
      FailTrack(track, TRACK_ERR_LOOP_DEPTH);
      continue;
    }
    if (SmpuFreeWords() < kEventRoom) {
      return false;
    }
    track.currentEvent = NextEvent(event);
    uint16_t step = ReadEvent(event).step;
    if (!Execute(track, event, step)) {
      // The cases of Execute that return false have written no words, so stepping back repeats the
      // event without doubling output.
      track.currentEvent = event;
      return false;
    }
    // Events with step 0 share the instant, as the notes of a chord do; the first nonzero step
    // ends the turn and restarts the count.
    if (step != 0) {
      track.stepCountdown = step;
      track.eventsWithoutTime = 0;
      return true;
    }
    ++track.eventsWithoutTime;
  }
}

}  // namespace taktor::engine::smpu_detail
