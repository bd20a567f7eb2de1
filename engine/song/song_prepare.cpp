// Turning a loaded song into its ready-to-play state: clock, user exclusive lengths, the
// song's track states and the masks, with the output side of both ports emptied.
#include "engine/song/song_prepare.h"

#include <algorithm>
#include <cstring>

#include "engine/song/event_commands.h"
#include "engine/song/song_header.h"
#include "engine/song/track_events.h"

namespace taktor::engine {
namespace {

struct ClockParameters {
  uint16_t timebase;
  uint16_t code;
  uint16_t shift;
  uint16_t base;
};

// The S-MPU clock for each timebase it can run natively; every other timebase uses kOtherClock.
constexpr ClockParameters kClockTable[] = {
    {3, 0, 3, 24},  {6, 0, 2, 24},    {12, 0, 1, 24},   {15, 3, 3, 120},
    {24, 0, 0, 24}, {30, 3, 2, 120},  {48, 2, 1, 96},   {60, 3, 1, 120},
    {96, 2, 0, 96}, {120, 3, 0, 120}, {240, 4, 1, 240},
};

// A header may hold tempo 0 or timebase 0. Such a song still loads and plays: wherever the
// clock divides by one of them it uses 1 instead, so no value is ever divided by zero.
uint32_t AtLeastOne(uint32_t value) {
  return value == 0 ? 1 : value;
}

// Numerator of the S-MPU tempo parameter per clock code; a quarter note holds 2,880,000 / it
// clocks (48, 96, 192, 240, 960, 1920).
constexpr uint32_t kClockCodeFactor[] = {60000, 30000, 15000, 12000, 3000, 1500};
// The tempo word's base value for each clock code.
constexpr uint16_t kCodeBase[] = {24, 48, 96, 120, 240, 240};

// The clock for a timebase the table does not hold: the first clock code whose quarter is a
// whole number of steps of at least two clocks (a step of one clock when none has two), else
// the finest (1920 clocks a quarter), over whose steps the remainder is spread.
ClockParameters OtherClock(uint16_t timebase) {
  const uint32_t tb = timebase != 0 ? timebase : 1;
  for (uint32_t least : {2u, 1u}) {
    for (uint16_t code = 0; code < 6; ++code) {
      const uint32_t quarter = 2880000u / kClockCodeFactor[code];
      if (quarter % tb == 0 && quarter / tb >= least) {
        return {timebase, code, 0, kCodeBase[code]};
      }
    }
  }
  return {timebase, 5, 0, kCodeBase[5]};
}

ClockParameters ClockFor(uint16_t timebase) {
  for (const ClockParameters& entry : kClockTable) {
    if (entry.timebase == timebase) {
      return entry;
    }
  }
  return OtherClock(timebase);
}

// The base value, lowered for a slow song so that its tempo word (base value x numerator / its
// tempo) still holds half its tempo: the word has 16 bits.
uint16_t BaseFor(const ClockParameters& clock, uint16_t tempo) {
  const uint64_t most = uint64_t{0xFFFF} * AtLeastOne(tempo) / (2 * kClockCodeFactor[clock.code]);
  return static_cast<uint16_t>(std::clamp<uint64_t>(most, 1, clock.base));
}

}  // namespace

void EmptyOutputRings() {
  for (int port = 0; port < 2; ++port) {
    // Rings and staging buffers exist only while the engine is open.
    if (StagingBuffer* block = g_engine.stagingBuffer[port]) {
      block->header[0] = BLOCK_CLOSED;
    }
    if (OutputRing* ring = g_engine.outputRing[port]) {
      ring->read.store(0, std::memory_order_relaxed);
      ring->write.store(0, std::memory_order_relaxed);
    }
    g_engine.portCountdown[port] = 0;
  }
  g_engine.preRollDone = 0;
}

namespace {

void ResetOutputSide() {
  EmptyOutputRings();
  for (auto& volumes : g_engine.lastVolume) {
    std::memset(volumes, 0xFF, sizeof volumes);
  }
  g_engine.mix.channelsAtDelivery = false;  // until a real-time play start says otherwise
  g_engine.loopLimit.ResetPlay();
  g_engine.endlessPasses.Reset();
}

void PrepareClock(const SongBlock& song) {
  const uint16_t tempo = HeaderTempo(song);
  const uint16_t timebase = HeaderTimebase(song);
  g_engine.songTempo = tempo;
  g_engine.preparedTempo = tempo;
  g_engine.tempoRatio = 64;
  g_engine.tempoTarget = 0;
  g_engine.tempoStep = 0;
  g_engine.timebase = timebase;

  ClockParameters clock = ClockFor(timebase);
  uint16_t base = BaseFor(clock, tempo);
  if (base < clock.base) {
    // A song too slow for its clock's base value: the clock code of whole steps that keeps the
    // largest base, so that the tempo words time the clocks finely.
    const uint32_t tb = AtLeastOne(timebase);
    for (uint16_t code = 0; code < 6; ++code) {
      const uint32_t quarter = 2880000u / kClockCodeFactor[code];
      const ClockParameters other = {timebase, code, 0, kCodeBase[code]};
      if (quarter % tb == 0 && BaseFor(other, tempo) > base) {
        clock = other;
        base = BaseFor(other, tempo);
      }
    }
  }
  g_engine.smpuClockCode = clock.code;
  g_engine.smpuTickShift = clock.shift;
  g_engine.smpuBaseValue = base;
  g_engine.usPerTick = InitialUsPerTick(tempo, timebase);
  g_engine.smpuTempoParam = static_cast<uint16_t>(
      std::min<uint32_t>(kClockCodeFactor[clock.code] * base / AtLeastOne(tempo), 0xFFFF));
}

void CountUserExclusiveLengths(SongBlock& song) {
  for (int n = 0; n < 8; ++n) {
    const uint8_t* data = UserExclusiveData(song, n);
    const size_t size = UserExclusiveDataSize(song);
    uint16_t count = 0;
    for (size_t i = 0; i < size && data[i] != 0xF7; ++i) {
      if (data[i] != 0x83) {
        ++count;
      }
    }
    song.userExclusiveLength[n] = count;
  }
}

int16_t KeyShiftFor(uint8_t keyByte, int playBias) {
  if (keyByte & 0x80) {
    return 0;  // rhythm tracks are never transposed, not even by the play bias
  }
  int semitones = keyByte >= 64 ? keyByte - 128 : keyByte;
  return static_cast<int16_t>(semitones + playBias);
}

void PrepareTrack(int t, const TrackSlot& slot, int playBias) {
  TrackState& track = g_engine.tracks[t];
  uint8_t* data = slot.pointer;
  const TrackHeaderFields fields = ReadTrackHeader(data);
  const uint8_t channelByte = fields.channel;
  track.trackData = data;
  track.firstEvent = data + TrackHeaderSize();
  track.dataSize = slot.size;
  track.trackNumber = fields.number;
  track.trackBit = uint64_t{1} << t;
  track.rhythmMode = fields.rhythmMode;
  track.channelByte = channelByte;
  // Wide enough for any spread of step shifts (-128..127 gives start delays up to 256).
  track.startDelay = static_cast<uint16_t>(fields.stepShift + g_engine.startOffset);
  track.trackMode = fields.mode;
  track.keyShift = KeyShiftFor(fields.key, playBias);
  track.rhythmTrack = (fields.key & 0x80) != 0;
  track.errorCode = 0;
  track.active = track.firstEvent[0] != command::kEndOfTrack;
  track.currentEvent = track.firstEvent;
  track.port = (channelByte >> 4) & 1;
  track.channel = channelByte & 0x0F;
  track.stepCountdown = track.startDelay;
  track.pendingNoteOffs = 0;
  std::memset(track.noteOffTable, 0, sizeof track.noteOffTable);
  track.loopDepth = 0;
  track.sameMeasureReturn = nullptr;
  track.measureCounter = 1;
  track.rolandDevice = 0x10;
  track.rolandModel = 0x16;
  track.rolandAddressHigh = 0;
  track.rolandAddressMid = 0;
  track.eventsWithoutTime = 0;
  if (track.active && (track.trackMode & 1) == 0 && channelByte != 0xFF) {
    g_engine.playableTracks |= track.trackBit;
  }
  track.measureCount = CountMeasures(track.firstEvent);
  ResolveSameMeasureLinks(track.trackData, track.firstEvent);
}

}  // namespace

// Every clock is at least a microsecond a tick: RCP3.0 tempos and timebases (16 bits each) can
// ask for more ticks a minute than there are microseconds in it, and the clock divides by it.
uint32_t InitialUsPerTick(uint16_t tempo, uint16_t timebase) {
  const uint64_t ticksPerMinute = uint64_t{AtLeastOne(tempo)} * AtLeastOne(timebase);
  return static_cast<uint32_t>(std::max<uint64_t>(60000000u / ticksPerMinute, 1));
}

uint32_t UsPerTickForRatio(int ratio, uint16_t tempo, uint16_t timebase) {
  // The product is kept whole: RCP tempos never take it past 16 bits, larger song tempos would
  // wrap there; in 64 bits it never wraps with the timebase either.
  const uint64_t product = static_cast<uint64_t>(ratio) * AtLeastOne(tempo);
  const uint64_t quarterTicks = std::max<uint64_t>(product, 512) * AtLeastOne(timebase);
  return static_cast<uint32_t>(std::max<uint64_t>(3840000000u / quarterTicks, 1));
}

void PrepareSong() {
  SongBlock* song = g_engine.songBlock;
  if (song == nullptr) {
    return;
  }
  g_engine.songFormat = song->format;
  g_engine.eventSize = song->format == SONG_FORMAT_RCP3 ? 6 : 4;
  g_engine.trackCount = song->trackCount;
  ResetOutputSide();
  PrepareClock(*song);
  CountUserExclusiveLengths(*song);

  g_engine.playableTracks = 0;
  int minShift = 127;
  for (int t = 0; t < song->trackCount; ++t) {
    minShift = std::min<int>(minShift, ReadTrackHeader(song->trackSlots[t].pointer).stepShift);
  }
  g_engine.startOffset = static_cast<int16_t>(1 - minShift);
  const int playBias = HeaderPlayBias(*song);
  for (int t = 0; t < song->trackCount; ++t) {
    PrepareTrack(t, song->trackSlots[t], playBias);
  }
  for (int t = song->trackCount; t < kMaxTrackCount; ++t) {
    g_engine.tracks[t] = TrackState{};  // no part of this song
  }
  g_engine.noteClock = 0;
  g_engine.noteOffQueue.Clear();
  g_engine.trackQueue.Clear();
  for (int t = 0; t < song->trackCount; ++t) {
    if (g_engine.tracks[t].active) {
      g_engine.trackQueue.Set(t, static_cast<uint64_t>(g_engine.tracks[t].stepCountdown));
    }
  }
  g_engine.currentMeasure = 1;
  // Drum parts that exclusives set up are learnt again from the song's start.
  g_engine.mix.drumChannels[0] = g_engine.mix.drumChannels[1] = kDrumChannel10;

  g_engine.usPerMsFactor = 1000;
  g_engine.liveTrackMask = g_engine.playableTracks;
  g_engine.workTrackMask = g_engine.playableTracks;
  g_engine.playedTicks = 0;
  g_engine.elapsedMs = 0;
  g_engine.lastTime = 0;
  g_engine.resumeReading = false;
  g_engine.smpuEndFlag = 0;
}

}  // namespace taktor::engine
