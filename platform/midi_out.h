// MIDI output devices in the shape of the old midiOut* functions: a numbered list of devices,
// the MIDI Mapper under id -1, long messages with the not-ready and still-playing answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taktor::platform {

// Result values of the device functions (0 = success).
enum MidiResult : uint16_t {
  MIDI_OK = 0,
  MMSYSERR_ERROR = 1,
  MMSYSERR_BADDEVICEID = 2,
  MMSYSERR_ALLOCATED = 4,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_NODRIVER = 6,
  MMSYSERR_NOMEM = 7,
  MIDIERR_UNPREPARED = 64,
  MIDIERR_STILLPLAYING = 65,
  MIDIERR_NOTREADY = 67,
};

constexpr int32_t kMidiMapperId = -1;
constexpr size_t kProductNameSize = 32;  // at most 31 characters and a NUL

struct MidiOutCaps {
  char productName[kProductNameSize];
};

// The long-message header: the bytes to send and the prepared flag.
struct MidiHeader {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t flags = 0;  // kHeaderPrepared while prepared
  // The clock time (CurrentClock().NowUs()) the bytes were due at, when the caller knows it and
  // it lies before the hand-over (a timer that woke late); 0: due when handed over.
  uint64_t dueUs = 0;
  uint8_t reserved[16] = {};
};
constexpr uint32_t kHeaderPrepared = 0x2;

class MidiOutSystem {
 public:
  virtual ~MidiOutSystem() = default;
  // Number of output devices (ids 0 .. n-1); the MIDI Mapper is not counted.
  virtual uint16_t NumDevs() = 0;
  // Capabilities of device `id` (or the MIDI Mapper for -1).
  virtual uint16_t GetDevCaps(int32_t id, MidiOutCaps* caps) = 0;
  virtual uint16_t Open(uint16_t* handle, int32_t id) = 0;
  virtual uint16_t Close(uint16_t handle) = 0;
  virtual uint16_t PrepareHeader(uint16_t handle, MidiHeader* header) = 0;
  // Sends header->length bytes of complete or running-status MIDI. May answer MIDIERR_NOTREADY.
  virtual uint16_t LongMsg(uint16_t handle, MidiHeader* header) = 0;
  // May answer MIDIERR_STILLPLAYING while the device still reads the bytes.
  virtual uint16_t UnprepareHeader(uint16_t handle, MidiHeader* header) = 0;
};

MidiOutSystem& CurrentMidiOut();
void SetMidiOut(MidiOutSystem* system);  // nullptr restores the system's devices
MidiOutSystem& SystemMidiOut();

}  // namespace taktor::platform
