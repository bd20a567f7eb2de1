// One track's turn at an instant: reads its events until one of them lets time pass, turning
// notes and commands into MIDI bytes in the staging block of the track's port and tempo
// records into its ring. Runs where FillStep runs; allocates nothing.
#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/loop_fade.h"
#include "engine/sequencer/output_ring.h"
#include "engine/song/track_events.h"
#include "engine/song/track_flow.h"

namespace taktor::engine::interpreter_detail {
namespace {

uint8_t Status(const TrackState& track, uint8_t kind) {
  return static_cast<uint8_t>(kind | (track.channel & 0x0F));
}

Outcome ChannelMessage(TrackState& track, uint8_t kind, uint8_t d1) {
  const uint8_t status = Status(track, kind);
  if (!EnsureChannelRoom(track.port, status, 1)) {
    return Outcome::kWait;
  }
  BlockChannelMessage(track.port, status, d1);
  return Outcome::kDone;
}

Outcome ChannelMessage(TrackState& track, uint8_t kind, uint8_t d1, uint8_t d2) {
  const uint8_t status = Status(track, kind);
  if (!EnsureChannelRoom(track.port, status, 2)) {
    return Outcome::kWait;
  }
  if (kind == 0xB0 && d1 == 7) {
    d2 = LoopFadeVolume(track.port, track.channel, d2);
  }
  BlockChannelMessage(track.port, status, d1, d2);
  return Outcome::kDone;
}

// A note: a key that still sounds in this track on the same port and channel only gets the
// new gate; otherwise a note-on goes out and its note-off is queued. Notes pushed outside
// 0..127 by the key shift, and notes beyond the 34 the track can hold, are dropped.
Outcome PlayNote(TrackState& track, const TrackEvent& event) {
  const uint16_t gate = event.gate;
  const uint8_t velocity = event.p2;
  if (!Sounds(track) || gate == 0 || velocity == 0) {
    return Outcome::kDone;
  }
  const int key = event.command + track.keyShift;
  if (key < 0 || key > 127) {
    return Outcome::kDone;
  }
  const uint8_t portChannel = static_cast<uint8_t>(track.port << 4 | track.channel);
  PendingNoteOff* free = nullptr;
  for (PendingNoteOff& entry : track.noteOffTable) {
    if (entry.inUse) {
      if (entry.portChannel == portChannel && entry.key == key) {
        entry.gateLeft = gate;
        return Outcome::kDone;
      }
    } else if (free == nullptr) {
      free = &entry;
    }
  }
  if (free == nullptr) {
    return Outcome::kDone;
  }
  const uint8_t status = Status(track, 0x90);
  if (!EnsureChannelRoom(track.port, status, 2)) {
    return Outcome::kWait;
  }
  *free = {gate,
           1,
           static_cast<uint8_t>(key),
           portChannel,
           static_cast<uint8_t>(track.channel),
           static_cast<uint8_t>(track.port)};
  ++track.pendingNoteOffs;
  BlockChannelMessage(track.port, status, static_cast<uint8_t>(key), velocity);
  return Outcome::kDone;
}

Outcome BankAndProgram(TrackState& track, uint8_t program, uint8_t bank) {
  if (!EnsureBlockRoom(track.port, 8)) {
    return Outcome::kWait;
  }
  const uint8_t control = Status(track, 0xB0);
  BlockChannelMessage(track.port, control, 0x00, bank);
  BlockChannelMessage(track.port, control, 0x20, 0x00);
  BlockChannelMessage(track.port, Status(track, 0xC0), program);
  return Outcome::kDone;
}

void EndMeasure(TrackState& track, Instant& instant) {
  if (track.sameMeasureReturn != nullptr) {
    track.currentEvent = track.sameMeasureReturn;
    track.sameMeasureReturn = nullptr;
  }
  ++track.measureCounter;
  if (track.measureCounter > instant.maxMeasure) {
    instant.maxMeasure = track.measureCounter;
  }
  instant.measureEnded = true;
}

void SameMeasure(TrackState& track, const uint8_t* event, Instant& instant) {
  if (track.sameMeasureReturn != nullptr) {
    EndMeasure(track, instant);  // a reference inside a borrowed measure ends it
    return;
  }
  track.sameMeasureReturn = track.currentEvent;
  track.currentEvent = FollowSameMeasure(event, track, track.currentEvent);
}

// Executes the event (currentEvent already points past it; `event` points at it). `step` comes
// in as the event's step and is set to 0 for the events whose step is not a time.
Outcome Execute(TrackState& track, const uint8_t* event, uint16_t& step, Instant& instant) {
  const TrackEvent e = ReadEvent(event);
  const uint8_t command = e.command;
  const uint8_t p1 = e.p1;
  const uint8_t p2 = e.p2;
  if (command < 0x80) {
    return PlayNote(track, e);
  }
  if (command >= 0x90 && command <= 0x97) {
    return Sounds(track) ? SendUserExclusive(track, event) : Outcome::kDone;
  }
  switch (command) {
    case 0x98:
      return Sounds(track) ? SendTrackExclusive(track, event) : Outcome::kDone;
    case 0xDD:
      track.rolandAddressHigh = p1;
      track.rolandAddressMid = p2;
      return Outcome::kDone;
    case 0xDE:
      return Sounds(track) ? SendRolandParameter(track, p1, p2) : Outcome::kDone;
    case 0xDF:
      track.rolandDevice = p1;
      track.rolandModel = p2;
      return Outcome::kDone;
    case 0xE2:
      return Sounds(track) ? BankAndProgram(track, p1, p2) : Outcome::kDone;
    case 0xE6:
      if (Sounds(track)) {
        ChangeChannel(track, p1);
      }
      return Outcome::kDone;
    case 0xE7:
      // Room for it was made before the event was read.
      RingPut3(track.port, REC_TEMPO, TempoRatioOf(e), p2);
      return Outcome::kDone;
    case 0xEA:
      return Sounds(track) ? ChannelMessage(track, 0xD0, p1) : Outcome::kDone;
    case 0xEB:
      return Sounds(track) ? ChannelMessage(track, 0xB0, p1, p2) : Outcome::kDone;
    case 0xEC:
      return Sounds(track) ? ChannelMessage(track, 0xC0, p1) : Outcome::kDone;
    case 0xED:
      return Sounds(track) ? ChannelMessage(track, 0xA0, p1, p2) : Outcome::kDone;
    case 0xEE:
      return Sounds(track) ? ChannelMessage(track, 0xE0, p1, p2) : Outcome::kDone;
    case 0xF5:
    case 0xF6:
    case 0xF7:
      step = 0;
      return Outcome::kDone;
    case 0xF8:
      step = 0;
      track.currentEvent = EndLoop(track, track.currentEvent, e.step);
      return Outcome::kDone;
    case 0xF9:
      step = 0;
      StartLoop(track, g_engine.loopLimit.step);
      return Outcome::kDone;
    case 0xFC:
      step = 0;
      SameMeasure(track, event, instant);
      return Outcome::kDone;
    case 0xFD:
      step = 0;
      EndMeasure(track, instant);
      return Outcome::kDone;
    default:
      return Outcome::kDone;
  }
}

}  // namespace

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

void RunTrackTurn(TrackState& track, Instant& instant) {
  g_engine.stagingBuffer[0]->runningStatus = -1;
  g_engine.stagingBuffer[1]->runningStatus = -1;
  for (;;) {
    const uint8_t* event = track.currentEvent;
    if (event[0] == kEndOfTrack) {
      Silence(track);
      track.active = 0;
      track.stepCountdown = 0;
      return;
    }
    if (track.eventsWithoutTime >= kMaxEventsWithoutTime) {
      FailTrack(track, TRACK_ERR_LOOP_DEPTH);
      continue;  // reads the end event next
    }
    // Every event may put a tempo record into the ring of the track's port.
    if (!RingEnsure(*g_engine.outputRing[track.port], 3)) {
      instant.ok = false;
      return;
    }
    track.currentEvent = NextEvent(event);
    uint16_t step = ReadEvent(event).step;
    if (Execute(track, event, step, instant) == Outcome::kWait) {
      instant.ok = false;
      track.currentEvent = event;
      return;
    }
    if (step != 0) {
      track.stepCountdown = step;
      track.eventsWithoutTime = 0;
      return;
    }
    ++track.eventsWithoutTime;
  }
}

}  // namespace taktor::engine::interpreter_detail
