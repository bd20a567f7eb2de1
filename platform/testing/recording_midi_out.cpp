// Recording MIDI devices. Handle = id + 2, so that every handle is nonzero, the MIDI Mapper (-1)
// gets handle 1 and a handle leads straight back to its device.
#include "platform/testing/recording_midi_out.h"

#include <algorithm>
#include <cstring>

namespace taktor::platform::testing {
namespace {

// Added to an id on open and subtracted by IdForHandle: device 0 gets handle 2, and handle 2 leads
// back to device 0.
constexpr int32_t kHandleOffset = 2;

}  // namespace

RecordingMidiOut::RecordingMidiOut(Clock& clock) : clock_(clock) {}

// An object that was never installed leaves the current MIDI output alone.
RecordingMidiOut::~RecordingMidiOut() {
  if (installed_) {
    SetMidiOut(nullptr);
  }
}

void RecordingMidiOut::Install() {
  SetMidiOut(this);
  installed_ = true;
}

// The id is the index in the list, so ids count up from 0 in the order of adding. Growing the list
// may move the devices, which is why pointers from DeviceFor are used only while the lock is held.
int32_t RecordingMidiOut::AddDevice(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.push_back(Device{name});
  return static_cast<int32_t>(devices_.size()) - 1;
}

void RecordingMidiOut::SetMapper(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  mapper_.name = name;
  hasMapper_ = true;
}

// The mapper's name, open state and counts stay; only the flag that GetDevCaps checks changes.
void RecordingMidiOut::RemoveMapper() {
  std::lock_guard<std::mutex> lock(mutex_);
  hasMapper_ = false;
}

// The error is returned by every later Open of this device until 0 is set here. An unknown id is
// ignored.
void RecordingMidiOut::FailOpen(int32_t id, uint16_t error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Device* device = DeviceFor(id)) {
    device->failOpen = error;
  }
}

// The count is shared by all devices: after SetNotReady(2), two otherwise valid LongMsg calls are
// refused and the third is recorded.
void RecordingMidiOut::SetNotReady(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  notReady_ = count;
}

void RecordingMidiOut::SetStillPlaying(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  stillPlaying_ = count;
}

std::vector<RecordedMessage> RecordingMidiOut::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

// Joins the device's messages in the order they were sent; the boundaries between them are lost.
std::vector<uint8_t> RecordingMidiOut::BytesFor(int32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> bytes;
  for (const RecordedMessage& m : messages_) {
    if (m.deviceId == id) {
      bytes.insert(bytes.end(), m.bytes.begin(), m.bytes.end());
    }
  }
  return bytes;
}

// Counts successful opens only: a refused one leaves the count alone, and an unknown id gives 0.
int RecordingMidiOut::OpenCount(int32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Device* device = DeviceFor(id);
  return device ? device->openCount : 0;
}

int RecordingMidiOut::CloseCount(int32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Device* device = DeviceFor(id);
  return device ? device->closeCount : 0;
}

bool RecordingMidiOut::IsOpen(int32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Device* device = DeviceFor(id);
  return device != nullptr && device->open;
}

// Refused calls count too, so this can exceed the number of recorded messages.
int RecordingMidiOut::LongMsgCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return longMsgCalls_;
}

// Drops the messages only; the call counters and the devices' open states go on.
void RecordingMidiOut::ClearMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

// NumDevs and GetDevCaps both add to this count, also when GetDevCaps fails.
int RecordingMidiOut::ListQueries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listQueries_;
}

uint16_t RecordingMidiOut::NumDevs() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++listQueries_;
  return static_cast<uint16_t>(devices_.size());
}

uint16_t RecordingMidiOut::GetDevCaps(int32_t id, MidiOutCaps* caps) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++listQueries_;
  const Device* device = DeviceFor(id);
  if (device == nullptr || (id == kMidiMapperId && !hasMapper_)) {
    return MMSYSERR_BADDEVICEID;
  }
  if (caps == nullptr) {
    return MMSYSERR_ERROR;
  }
  // Zeroing the whole field and copying at most its size less one leaves a terminating zero even
  // after a name that had to be cut.
  std::memset(caps->productName, 0, sizeof caps->productName);
  const size_t n = std::min(device->name.size(), sizeof caps->productName - 1);
  std::memcpy(caps->productName, device->name.data(), n);
  return MIDI_OK;
}

uint16_t RecordingMidiOut::Open(uint16_t* handle, int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle == nullptr) {
    return MMSYSERR_ERROR;
  }
  Device* device = DeviceFor(id);
  if (device == nullptr) {
    return MMSYSERR_BADDEVICEID;
  }
  // A set failure wins over the check for an open device, and neither refusal touches `*handle` or
  // the count.
  if (device->failOpen != 0) {
    return device->failOpen;
  }
  // A device serves one client: a second open before the close is refused, as real ports do.
  if (device->open) {
    return MMSYSERR_ALLOCATED;
  }
  device->open = true;
  ++device->openCount;
  *handle = static_cast<uint16_t>(id + kHandleOffset);
  return MIDI_OK;
}

uint16_t RecordingMidiOut::Close(uint16_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int32_t id = IdForHandle(handle);
  Device* device = DeviceFor(id);
  // A second Close of the same handle fails here, so closeCount counts only closes that matched an
  // open.
  if (device == nullptr || !device->open) {
    return MMSYSERR_INVALHANDLE;
  }
  device->open = false;
  ++device->closeCount;
  return MIDI_OK;
}

uint16_t RecordingMidiOut::PrepareHeader(uint16_t handle, MidiHeader* header) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Device* device = DeviceFor(IdForHandle(handle));
  if (device == nullptr || !device->open) {
    return MMSYSERR_INVALHANDLE;
  }
  // A null data pointer is accepted only with length 0, since LongMsg later copies `length` bytes
  // from it.
  if (header == nullptr || (header->data == nullptr && header->length != 0)) {
    return MMSYSERR_ERROR;
  }
  header->flags |= kHeaderPrepared;
  return MIDI_OK;
}

uint16_t RecordingMidiOut::LongMsg(uint16_t handle, MidiHeader* header) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++longMsgCalls_;
  const int32_t id = IdForHandle(handle);
  const Device* device = DeviceFor(id);
  if (device == nullptr || !device->open) {
    return MMSYSERR_INVALHANDLE;
  }
  if (header == nullptr) {
    return MMSYSERR_ERROR;
  }
  if ((header->flags & kHeaderPrepared) == 0) {
    return MIDIERR_UNPREPARED;
  }
  // Comes after the handle and header checks, so a call that fails those does not use up one of
  // the refusals.
  if (notReady_ > 0) {
    --notReady_;
    return MIDIERR_NOTREADY;
  }
  // The bytes are copied, so the caller may reuse its buffer after the call. The time is taken
  // under the lock.
  RecordedMessage message{clock_.NowMs(), id, {}, header->dueUs};
  message.bytes.assign(header->data, header->data + header->length);
  messages_.push_back(std::move(message));
  return MIDI_OK;
}

uint16_t RecordingMidiOut::UnprepareHeader(uint16_t handle, MidiHeader* header) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Device* device = DeviceFor(IdForHandle(handle));
  if (device == nullptr || !device->open) {
    return MMSYSERR_INVALHANDLE;
  }
  if (header == nullptr) {
    return MMSYSERR_ERROR;
  }
  // The header stays prepared while this is returned, so the caller has to call again: after
  // SetStillPlaying(1), the second call clears the flag.
  if (stillPlaying_ > 0) {
    --stillPlaying_;
    return MIDIERR_STILLPLAYING;
  }
  header->flags &= ~kHeaderPrepared;
  return MIDI_OK;
}

// Takes no lock itself, because the callers already hold mutex_ and a std::mutex must not be
// locked twice by one thread. The mapper id is tested first, as the range check would reject a
// negative id.
RecordingMidiOut::Device* RecordingMidiOut::DeviceFor(int32_t id) {
  if (id == kMidiMapperId) {
    return &mapper_;
  }
  if (id < 0 || id >= static_cast<int32_t>(devices_.size())) {
    return nullptr;
  }
  return &devices_[static_cast<size_t>(id)];
}

const RecordingMidiOut::Device* RecordingMidiOut::DeviceFor(int32_t id) const {
  // Shares the one lookup with the non-const form, which changes nothing; the result is const
  // again on return.
  return const_cast<RecordingMidiOut*>(this)->DeviceFor(id);
}

int32_t RecordingMidiOut::IdForHandle(uint16_t handle) const {
  // 0 maps to -2: no device.
  return static_cast<int32_t>(handle) - kHandleOffset;
}

}  // namespace taktor::platform::testing
