// MIDI output devices that keep every byte they are sent, with the clock's time: the test
// stand-in for real ports. Thread-safe, so that a real timer thread may send while a test reads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/midi_out.h"

namespace taktor::platform::testing {

struct RecordedMessage {
  uint32_t timeMs;   // the clock's time at the LongMsg
  int32_t deviceId;  // the id the device was opened with (-1 for the mapper)
  std::vector<uint8_t> bytes;
  uint64_t dueUs = 0;  // the header's due time (0: none given)
};

class RecordingMidiOut : public MidiOutSystem {
 public:
  explicit RecordingMidiOut(Clock& clock);
  ~RecordingMidiOut() override;

  // Installs this object as the current MIDI output system; the destructor restores the system's.
  void Install();

  // Adds a device; returns its id (0, 1, ... in order of adding).
  int32_t AddDevice(const std::string& name);
  // The MIDI Mapper answers its capabilities query with `name` until RemoveMapper.
  void SetMapper(const std::string& name);
  void RemoveMapper();
  // Makes the next opens of `id` fail with `error`.
  void FailOpen(int32_t id, uint16_t error);
  // The next `count` LongMsg calls answer MIDIERR_NOTREADY.
  void SetNotReady(int count);
  // The next `count` UnprepareHeader calls answer MIDIERR_STILLPLAYING.
  void SetStillPlaying(int count);

  // Observations.
  std::vector<RecordedMessage> Messages() const;
  // All bytes sent to `id`, concatenated in order.
  std::vector<uint8_t> BytesFor(int32_t id) const;
  int OpenCount(int32_t id) const;
  int CloseCount(int32_t id) const;
  bool IsOpen(int32_t id) const;
  int LongMsgCalls() const;
  // NumDevs and GetDevCaps calls so far: how often the device list was looked at.
  int ListQueries() const;
  void ClearMessages();

  // MidiOutSystem.
  uint16_t NumDevs() override;
  uint16_t GetDevCaps(int32_t id, MidiOutCaps* caps) override;
  uint16_t Open(uint16_t* handle, int32_t id) override;
  uint16_t Close(uint16_t handle) override;
  uint16_t PrepareHeader(uint16_t handle, MidiHeader* header) override;
  uint16_t LongMsg(uint16_t handle, MidiHeader* header) override;
  uint16_t UnprepareHeader(uint16_t handle, MidiHeader* header) override;

 private:
  struct Device {
    std::string name;
    int openCount = 0;
    int closeCount = 0;
    bool open = false;
    uint16_t failOpen = 0;
  };
  Device* DeviceFor(int32_t id);
  const Device* DeviceFor(int32_t id) const;
  int32_t IdForHandle(uint16_t handle) const;

  Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<Device> devices_;
  Device mapper_;
  bool hasMapper_ = false;
  int notReady_ = 0;
  int stillPlaying_ = 0;
  int longMsgCalls_ = 0;
  int listQueries_ = 0;
  bool installed_ = false;
  std::vector<RecordedMessage> messages_;
};

}  // namespace taktor::platform::testing
