// The engine's single process-wide state record and the records it is made of.
//
// Fields shared between the client's thread and the timer thread are atomics. Everything else
// is touched by one side at a time: the exports stop the timer (and wait for its callback to
// leave) before they touch the song, the rings' producer and consumer each own one index.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/due_queue.h"
#include "engine/song_clock.h"
#include "platform/midi_out.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {

// Tracks of an RCP file of the classic layout, and the most any stored song holds.
constexpr int kTrackCount = 18;
constexpr int kMaxTrackCount = 36;
constexpr size_t kHeaderSize = 1414;  // RCP header
constexpr size_t kSongBlockSize = 1538;
constexpr size_t kTrackHeaderSize = 44;  // RCP track header
constexpr size_t kMinTrackSize = 48;
constexpr size_t kMaxTrackSize = 0xFFFC;
// RCP3.0 files: a larger header, 46-byte track headers and 6-byte events.
constexpr size_t kRcp3HeaderSize = 3224;
constexpr size_t kRcp3TrackHeaderSize = 46;
constexpr size_t kRcp3MinTrackSize = 52;
constexpr size_t kRcp3MaxTrackSize = kRcp3TrackHeaderSize + 6 * 0xFFFFu;
constexpr size_t kMaxHeaderSize = kRcp3HeaderSize;
constexpr int kNoteOffSlots = 34;
constexpr int kMaxLoopDepth = 16;
constexpr int kMaxSameMeasureLinks = 1000;

// Header offsets.
constexpr size_t kTitleOffset = 32;
constexpr size_t kTitleSize = 64;
constexpr size_t kMemoOffset = 96;
constexpr size_t kMemoSize = 336;  // 12 lines of 28 bytes
constexpr size_t kTimebaseOffset = 448;
constexpr size_t kTempoOffset = 449;
constexpr size_t kTimeSignatureOffset = 450;  // numerator, then the denominator
constexpr size_t kKeyOffset = 452;
constexpr size_t kPlayBiasOffset = 453;
constexpr size_t kCm6NameOffset = 454;
constexpr size_t kGsdNameOffset = 470;
constexpr size_t kTrackCountOffset = 486;  // 0 (older files) or 18, or 36
constexpr size_t kTimebaseHighOffset = 487;
constexpr size_t kUserExclusiveOffset = 1030;  // 8 entries of 48 bytes
constexpr size_t kUserExclusiveDataOffset = 1054;

// Ring and staging buffer geometry.
constexpr size_t kRingDataSize = 16384;
constexpr size_t kRingBlockSize = 16388;
constexpr size_t kBlockHeaderSize = 45;
constexpr size_t kBlockDataSize = 1024;
constexpr size_t kStagingBlockSize = 1073;

// Ring record types.
enum RecordType : uint8_t {
  REC_WRAP = 2,
  REC_PREROLL_DELAY = 3,
  REC_PREROLL_END = 4,
  REC_TEMPO = 5,
  REC_STEP_DELAY = 6,
  REC_MIDI_BLOCK = 7,
  REC_MEASURE = 8,
  // Pre-roll only: one prepared control file message (u16 index; the bytes are kept apart, as a
  // module set-up is larger than a ring).
  REC_CONTROL_MESSAGE = 9,
};

// Staging block states.
enum BlockState : uint8_t { BLOCK_CLOSED = 0, BLOCK_OPEN = 1, BLOCK_COMPLETE = 7 };

struct OutputRing {
  std::atomic<uint16_t> read{0};   // written by the consumer only
  std::atomic<uint16_t> write{0};  // written by the producer only
  uint8_t data[kRingDataSize];
};

struct StagingBuffer {
  uint16_t count;
  int16_t runningStatus;
  // header[0] = state, header[1..2] = length (little-endian), 42 reserved zero bytes.
  uint8_t header[kBlockHeaderSize];
  uint8_t bytes[kBlockDataSize];
};

struct TrackSlot {
  uint8_t* memory;   // the track's block, owned; null = none
  uint8_t* pointer;  // the block's bytes while addressable; null = not addressable
  uint32_t size;     // the block's length in bytes
};

// How a song is stored: the event form of its tracks follows from it.
enum SongFormat : uint8_t {
  SONG_FORMAT_RCP = 0,   // 1414-byte header; 4-byte events, 8-bit step and gate
  SONG_FORMAT_RCP3 = 1,  // RCP3.0: 3224-byte header; 6-byte events, 16-bit step and gate
};

struct SongBlock {
  uint8_t header[kMaxHeaderSize];  // the file's header; RCP files use the first 1414 bytes
  uint16_t userExclusiveLength[8];
  TrackSlot trackSlots[kMaxTrackCount];  // the first trackCount hold the song's tracks
  SongFormat format;
  uint8_t trackCount;  // 18 or 36
};

// A note that sounds, and the step of the interpreter's clock (EngineState::noteClock) at which
// its note-off falls due.
struct PendingNoteOff {
  uint64_t due;
  uint8_t inUse;
  uint8_t key;
  uint8_t portChannel;  // port << 4 | channel
  uint8_t channel;
  uint8_t port;
};

struct LoopFrame {
  const uint8_t* loopStart;    // event after the loop start
  const uint8_t* loopEnd;      // event after the loop end; null until first reached
  const uint8_t* savedReturn;  // parked sameMeasureReturn
  uint32_t startTick;          // the song scan's tick, the interpreter's step of the pass start
  uint16_t remaining;
  uint16_t passes;            // passes of an endless loop played (under the loop limit)
  uint32_t passStartTick;     // the song scan: tick at the start of the pass being read
  uint32_t passTempoChanges;  // the song scan: tempo events read before that pass
};

// The endless-loop limit (off by default): after `passes` passes of an endless loop its track
// ends, and with `fadeSeconds` the song's channel volumes (CC 7) fade to silence over the last
// seconds before the end of the last pass.
struct LoopLimit {
  uint16_t passes = 0;  // 0 = endless loops repeat for ever
  uint16_t fadeSeconds = 0;
  // Interpreter state of one play, reset at every play start.
  uint32_t step = 0;           // steps written since the play start
  uint32_t fadeEnd = 0;        // step at which the fade reaches silence; 0 = no fade foreseen
  uint32_t fadeSteps = 0;      // length of the fade in steps
  uint8_t level = 127;         // the fade's gain (of 127) last applied
  uint8_t volume[2][16] = {};  // CC 7 the song last set per port and channel; 0xFF = none
  // The song scan's endless loops: per track the tick at which it first reaches the end of one
  // (0 = none) and the length of that loop's pass in ticks, and the tick length at the latest of
  // those ends. The fade is planned from them at the play start, whatever the number of passes:
  // the last pass of track t ends at endlessEnd[t] + (passes - 1) * endlessPass[t].
  uint32_t endlessEnd[kMaxTrackCount] = {};
  uint32_t endlessPass[kMaxTrackCount] = {};
  uint32_t firstPassUsPerTick = 0;

  // Clears the state of the last play; the limit itself stays.
  void ResetPlay() {
    step = fadeEnd = fadeSteps = 0;
    level = 127;
    for (auto& port : volume) {
      for (uint8_t& v : port) {
        v = 0xFF;
      }
    }
    const uint32_t end = LastPassEnd();
    if (fadeSeconds != 0 && end != 0) {
      PlanFade(end, firstPassUsPerTick);
    }
  }
  // The step at which the last pass of the song's endless loops ends (0 = no endless loop, or
  // no limit on the passes).
  uint32_t LastPassEnd() const {
    uint64_t end = 0;
    for (int t = 0; t < kMaxTrackCount && passes != 0; ++t) {
      if (endlessEnd[t] != 0) {
        end = std::max(end, endlessEnd[t] + uint64_t{passes - 1u} * endlessPass[t]);
      }
    }
    return static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
  }
  // The fade reaches silence at step `end`, lasting `fadeSeconds` at `usPerTick` (or from the
  // play start, when that is sooner).
  void PlanFade(uint32_t end, uint32_t usPerTick) {
    const uint64_t fade = uint64_t{fadeSeconds} * 1000000 / (usPerTick != 0 ? usPerTick : 1);
    fadeEnd = end;
    fadeSteps = static_cast<uint32_t>(fade < end ? (fade != 0 ? fade : 1) : end);
  }
};

// Where the passes of the song's endless loop begin, in steps since the play start, as the
// interpreter writes them (ahead of what is heard): the first track that repeats an endless loop
// counts. Written by the interpreter, read by the property getter on the client's thread.
struct EndlessPasses {
  std::atomic<int16_t> track{-1};
  std::atomic<uint32_t> count{0};   // pass starts written after the first pass
  std::atomic<uint32_t> second{0};  // step at which the second pass begins
  std::atomic<uint32_t> third{0};   // and the third: the two give the pass's length

  void Reset() {
    track.store(-1, std::memory_order_relaxed);
    count.store(0, std::memory_order_release);
  }
};

struct TrackState {
  uint8_t* trackData;  // the track block (its size word)
  uint8_t* firstEvent;
  uint16_t trackNumber;
  uint64_t trackBit;
  uint32_t lengthTicks;
  uint8_t rhythmMode;
  uint8_t channelByte;
  uint16_t startDelay;  // step shift + startOffset (16 bits wide, so large spreads do not wrap)
  uint8_t trackMode;
  int16_t keyShift;
  bool rhythmTrack;  // the key byte's bit 7: its notes are drum keys, never transposed
  int16_t errorCode;
  int16_t active;
  const uint8_t* currentEvent;
  int16_t port;
  int16_t channel;
  int32_t stepCountdown;  // steps reach 65535 in RCP3.0 files
  int16_t pendingNoteOffs;
  PendingNoteOff noteOffTable[kNoteOffSlots];
  int16_t loopDepth;
  LoopFrame loopStack[kMaxLoopDepth];
  const uint8_t* sameMeasureReturn;
  uint16_t measureCounter;
  uint8_t rolandDevice;
  uint8_t rolandModel;
  uint8_t rolandAddressHigh;
  uint8_t rolandAddressMid;
  uint16_t measureCount;       // measure ends and same-measure events up to the track's end
  uint32_t eventsWithoutTime;  // events the interpreter read since time last passed
  uint32_t dataSize;           // the track block's length in bytes
};

// Mute, solo and transpose, set by the client at any time and read where the interpreter's
// messages leave it. The client writes the atomics and then bumps `generation`; the interpreter
// alone keeps `seenGeneration` and `drumChannels`.
constexpr uint16_t kDrumChannel10 = 1u << 9;
struct MixControl {
  std::atomic<uint32_t> channelMute[2] = {0, 0};  // bit c: channel c + 1 of port A / B
  std::atomic<uint32_t> channelSolo[2] = {0, 0};  // any bit set: only soloed channels sound
  std::atomic<uint64_t> trackMute{0};             // bit t: track t + 1
  std::atomic<int16_t> transpose{0};              // semitones, -24..24
  std::atomic<uint32_t> generation{0};
  uint32_t seenGeneration = 0;
  uint16_t drumChannels[2] = {kDrumChannel10,
                              kDrumChannel10};  // channel 10, and GS parts set to a drum map
  // Real-time playback drops the notes of muted and unsoloed channels where the blocks go out
  // (the timer service), so that a change is heard at once; the interpreter then leaves them
  // in. Set by the play start, before the interpreter first runs.
  bool channelsAtDelivery = false;
};

// What went out on one channel, as the timer service delivered it.
struct DeliveredChannel {
  uint8_t program = 0xFF;  // 0xFF: none delivered yet
  uint8_t bankMsb = 0xFF;
  uint8_t bankLsb = 0xFF;
  uint8_t velocity = 0;  // of the last note-on
  uint8_t expression = 0xFF;
  uint16_t noteOns = 0;  // note-ons delivered since the play start, wrapping
};

// The channels as delivered, and their copy published for the client (PROP_CHANNEL_SNAPSHOT).
// The timer thread writes everything but the copy's readers' side while playing; play control
// writes it while no callback runs (play start, pause, stop). The copy is a sequence lock: the
// writer makes `sequence` odd, stores the words, and makes it even again; a reader retries
// until it read the same even sequence before and after the words.
struct ChannelView {
  DeliveredChannel channel[2][16];
  uint16_t drums[2] = {kDrumChannel10, kDrumChannel10};  // delivered GS drum parts
  uint16_t silenced[2] = {0, 0};  // channels whose notes delivery drops now (mute or solo)
  bool changed = false;           // since the last publication
  uint32_t seenGeneration = 0;    // of MixControl, taken into `silenced`
  // Filtered copy of a block while some channel is silenced.
  uint8_t scratch[kBlockDataSize] = {};
  std::atomic<uint32_t> sequence{0};
  std::atomic<uint32_t> words[2][16][3];
  std::atomic<uint32_t> playedTicks{0};
};

// Entry points of the S-MPU driver library, bound by name at open.
constexpr int kSmpuEntryCount = 34;
struct SmpuDriver {
  void* library = nullptr;              // null = not loaded
  void* entries[kSmpuEntryCount] = {};  // in the order of the entry name table
  std::atomic<int16_t> handle{-1};      // driver handle from SMPUOpen; -1 = none
};

// Which track wrote each message into the staging blocks, for exports that keep the song's
// tracks apart. While `hook` is set, every message appended to a port's block is announced with
// `track` (the track whose turn or note-off wrote it, or -1: the fade and other messages of no
// track), and a block that goes into its ring with kBlockEnd. Playback leaves `hook` unset.
struct MessageOrigin {
  static constexpr int kBlockEnd = -2;
  void (*hook)(void* user, int port, int track) = nullptr;
  void* user = nullptr;
  int track = -1;

  void Announce(int port) const {
    if (hook != nullptr) {
      hook(user, port, track);
    }
  }
  void AnnounceBlockEnd(int port) const {
    if (hook != nullptr) {
      hook(user, port, kBlockEnd);
    }
  }
};

// Where a play that starts inside the song stands when its song part begins: written on the
// application's thread before the timer starts, read by the timer's first call of the play.
struct StartPoint {
  bool set = false;  // false: the song's start
  uint32_t step = 0;
  uint32_t elapsedMs = 0;
  uint16_t measure = 1;
  SongClock clock;  // the song's clock at the point: `step` ticks played
};

struct EngineState {
  // Engine API and lifecycle.
  uint16_t engineInstance = 0;
  int16_t lowMemDoNotCare = 0;
  std::atomic<uint16_t> clientHandle{0};
  std::atomic<uint16_t> notifyWindow{0};
  int16_t smpuViaDeviceName = 1;
  uint32_t optionMask = 0;
  int16_t useNoteOffMsg8nxx40 = 0;
  int16_t sendAllNoteOff = 0;
  int16_t sendActiveSensing = 0;
  int16_t retriggerMode = 0;
  uint8_t noteOffStatus = 0x90;
  uint8_t noteOffVelocity = 0;
  uint16_t timerMinPeriod = 1;
  uint16_t mmePlayTimePeriod = 5;
  uint16_t mmeTimerInterval = 2;
  uint16_t smpuParseTimePeriod = 15;
  uint16_t smpuTimerInterval = 7;
  uint16_t timerPeriodActive = 0;
  char smpuPortNames[2][32] = {};
  uint16_t smpuUnits = 0;
  uint16_t deviceFlags = 0;
  // Whether deviceFlags was built since the open: the system's devices are looked at only when
  // the list or the flags are first asked for.
  bool deviceFlagsBuilt = false;
  std::atomic<int16_t> playState{PLAY_STOPPED};
  int16_t smpuActive = 0;
  // The pause now in force interrupted a running play, which TaktorPlay resumes; a pause made
  // while stopped (before any play, or after the song ended) only changed the state.
  bool pauseResumable = false;
  int16_t portIds[2] = {};
  uint16_t midiOutHandle[2] = {};
  uint32_t portResetMask[2] = {};
  // Send the control files the song names at play start (PROP_CONTROL_FILES).
  bool controlFiles = true;
  SongBlock* songBlock = nullptr;  // null = no song
  bool songAddressable = false;
  uint64_t songLengthUs = 0;
  std::atomic<uint64_t> songLengthNowUs{0};
  std::atomic<uint32_t> elapsedMs{0};
  std::atomic<uint32_t> playedTicks{0};
  // Times a ring ran dry while the song still had tracks to write (the refill fell behind): the
  // records came late, the song went on. Counted from the play start.
  std::atomic<uint32_t> ringUnderruns{0};
  OutputRing* outputRing[2] = {};
  StagingBuffer* stagingBuffer[2] = {};
  platform::MidiHeader* midiHeaderBlock = nullptr;

  // Song timing (loader and preparation).
  uint16_t loadedTempo = 0;
  std::atomic<uint16_t> songTempo{0};
  uint16_t preparedTempo = 0;
  uint16_t timebase = 0;
  std::atomic<int16_t> tempoRatio{64};
  std::atomic<int16_t> tempoTarget{0};
  std::atomic<int16_t> tempoStep{0};
  std::atomic<uint32_t> usPerTick{0};
  uint16_t smpuClockCode = 0;
  uint16_t smpuTickShift = 0;
  uint16_t smpuBaseValue = 0;
  uint16_t smpuTempoParam = 0;
  int16_t startOffset = 0;
  // Bit t stands for track t; 36 tracks need more than 32 bits.
  uint64_t playableTracks = 0;
  std::atomic<uint64_t> liveTrackMask{0};
  std::atomic<uint64_t> workTrackMask{0};
  std::atomic<uint16_t> currentMeasure{0};
  // The loaded song's form: how many of `tracks` it uses and how its events are stored.
  uint8_t trackCount = kTrackCount;
  uint8_t eventSize = 4;
  SongFormat songFormat = SONG_FORMAT_RCP;
  TrackState tracks[kMaxTrackCount] = {};
  // The interpreter's clock: steps written since the play start. Every queued note-off is in
  // noteOffQueue under its due step, as id track * kNoteOffSlots + slot.
  uint64_t noteClock = 0;
  DueQueue<kMaxTrackCount * kNoteOffSlots> noteOffQueue;
  // The MME path's active tracks under the step of their next event. Such a track's
  // stepCountdown holds what its last turn read (the S-MPU path counts it down instead).
  DueQueue<kMaxTrackCount> trackQueue;

  // Play control and the timer service.
  std::atomic<uint16_t> timerId{0};
  uint32_t lastTime = 0;
  uint64_t lastTimeUs = 0;   // the same reading in the clock's microseconds (NowUs)
  uint32_t usRemainder = 0;  // µs of real time past the last whole tick, for the player to read
  uint32_t usPerMsFactor = 1000;
  // The song's exact clock (timer thread) and the real time played since the pre-roll ended:
  // ticks fall due when the real time reaches their exact time.
  SongClock songClock;
  uint64_t realUs = 0;
  int32_t portCountdown[2] = {};
  int16_t preRollDone = 0;
  uint16_t tempoInUse = 0;  // the songTempo that usPerTick was last computed from (timer thread)
  std::atomic<bool> serviceBusy{false};
  std::atomic<bool> refillBusy{false};
  // Set by a resume: the timer's next call takes its reading as the last one, so that the time
  // it slept through the pause does not count as played.
  std::atomic<bool> resumeReading{false};
  // Set when a running or paused play was moved to another point: the timer's next running call
  // starts counting as the first call of a play does.
  std::atomic<bool> playRestart{false};
  uint8_t noteCount[2][16][128] = {};
  uint8_t lastVolume[2][16] = {};
  LoopLimit loopLimit;
  EndlessPasses endlessPasses;
  MessageOrigin messageOrigin;
  MixControl mix;
  ChannelView channelView;
  // The tick a play from the beginning starts at (PROP_START_TICK; 0 = the song's start), and
  // where the play being started stands.
  uint32_t startTick = 0;
  StartPoint startPoint;

  // S-MPU side.
  SmpuDriver smpu;
  std::atomic<int16_t> smpuEndFlag{0};  // the end words are in the word ring
};

extern EngineState g_engine;

// The tracks of the loaded song (18 or 36 of the records).
inline std::span<TrackState> SongTracks() {
  return {g_engine.tracks, g_engine.trackCount};
}

// Puts the whole record back to its state after the library was loaded (for tests: frees
// nothing, so the caller must have closed the engine first).
void ResetEngineState();

inline uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | static_cast<uint32_t>(p[3])
                                                                        << 24;
}

}  // namespace taktor::engine
