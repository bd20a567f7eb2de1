// The system's MIDI output list: the devices of every back end in the order of the table
// (midi_backends.h), with the MIDI Mapper under id -1. Ids hold for the whole run
// (stable_device_ids.h): devices that come later are listed after the others.
//
// Threads: the list is rebuilt by NumDevs and read by GetDevCaps and Open, all under one mutex,
// on the application's side. LongMsg, which the engine's timer thread calls, touches only the
// open handle's slot: an atomic pointer, set by Open and cleared by Close, never while that
// handle sends. LongMsg only copies the block into the handle's ring (QueuedOutput); the
// handle's delivery thread sends it to the device. So the timer thread's path neither locks
// nor allocates, whatever the device does to send.
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi/handles/midi_backends.h"
#include "platform/midi/handles/midi_mapper.h"
#include "platform/midi/handles/queued_output.h"
#include "platform/midi/handles/stable_device_ids.h"
#include "platform/midi/output_device.h"
#include "platform/midi_out.h"

namespace taktor::platform {
namespace {

constexpr size_t kMaxHandles = 32;

struct HandleSlot {
  std::shared_ptr<OutputDevice> device;  // keeps the device alive while the session runs
  // Declared after the device, so they close first. One of the two: a session behind a ring and
  // a delivery thread, or one that takes the blocks itself (OutputSession::QueuesBlocks).
  std::unique_ptr<QueuedOutput> output;
  std::unique_ptr<OutputSession> direct;

  // Recording and delivering sessions take the hand-over time; a scheduling one the due time.
  uint16_t Queue(const uint8_t* bytes, uint32_t n, uint64_t handedUs, uint64_t dueUs) {
    if (output) {
      return output->Queue(bytes, n, handedUs);
    }
    return direct->Queue(bytes, n,
                         dueUs != 0 && dueUs < handedUs && direct->Schedules() ? dueUs : handedUs);
  }
  void Close() {
    if (output) {
      output->Close();
    }
    direct.reset();
  }
};

void CopyName(const std::string& name, MidiOutCaps* caps) {
  std::memset(caps->productName, 0, sizeof caps->productName);
  std::strncpy(caps->productName, name.c_str(), sizeof caps->productName - 1);
}

class SystemDevices : public MidiOutSystem {
 public:
  ~SystemDevices() override {
    for (auto& slot : slots_) {
      delete slot.exchange(nullptr);
    }
  }

  uint16_t NumDevs() override {
    std::lock_guard<std::mutex> lock(listMutex_);
    Refresh();
    return static_cast<uint16_t>(devices_.size());
  }

  uint16_t GetDevCaps(int32_t id, MidiOutCaps* caps) override {
    if (!caps) {
      return MMSYSERR_ERROR;
    }
    std::lock_guard<std::mutex> lock(listMutex_);
    EnsureListed();
    if (id == kMidiMapperId) {
      if (MapperTarget() == nullptr) {
        return MMSYSERR_NODRIVER;
      }
      CopyName(kMidiMapperName, caps);
      return MIDI_OK;
    }
    if (id < 0 || static_cast<size_t>(id) >= devices_.size()) {
      return MMSYSERR_BADDEVICEID;
    }
    CopyName(devices_[static_cast<size_t>(id)]->Name(), caps);
    return MIDI_OK;
  }

  uint16_t Open(uint16_t* handle, int32_t id) override {
    if (!handle) {
      return MMSYSERR_ERROR;
    }
    std::shared_ptr<OutputDevice> device;
    {
      std::lock_guard<std::mutex> lock(listMutex_);
      EnsureListed();
      if (id == kMidiMapperId) {
        device = MapperTarget();
        if (!device) {
          return MMSYSERR_NODRIVER;
        }
      } else if (id >= 0 && static_cast<size_t>(id) < devices_.size()) {
        device = devices_[static_cast<size_t>(id)];
      } else {
        return MMSYSERR_BADDEVICEID;
      }
    }
    std::lock_guard<std::mutex> lock(slotMutex_);
    size_t free = kMaxHandles;
    for (size_t i = 0; i < kMaxHandles && free == kMaxHandles; ++i) {
      if (slots_[i].load(std::memory_order_acquire) == nullptr) {
        free = i;
      }
    }
    if (free == kMaxHandles) {
      return MMSYSERR_ALLOCATED;
    }
    std::unique_ptr<OutputSession> session;
    const uint16_t result = device->Open(&session);
    if (result != MIDI_OK) {
      return result;
    }
    if (!session) {
      return MMSYSERR_ERROR;
    }
    auto slot = std::make_unique<HandleSlot>();
    if (session->QueuesBlocks()) {
      slot->direct = std::move(session);
    } else {
      try {
        slot->output = std::make_unique<QueuedOutput>(std::move(session));
      } catch (const std::exception& e) {  // no memory or no thread for the delivery
        Log(LogLevel::kError, "%s: no delivery for it: %s", device->Name().c_str(), e.what());
        return MMSYSERR_NOMEM;
      } catch (...) {
        Log(LogLevel::kError, "%s: no delivery for it", device->Name().c_str());
        return MMSYSERR_NOMEM;
      }
    }
    slot->device = std::move(device);
    slots_[free].store(slot.release(), std::memory_order_release);
    *handle = static_cast<uint16_t>(free + 1);
    return MIDI_OK;
  }

  uint16_t Close(uint16_t handle) override {
    std::lock_guard<std::mutex> lock(slotMutex_);
    if (handle == 0 || handle > kMaxHandles) {
      return MMSYSERR_INVALHANDLE;
    }
    HandleSlot* slot = slots_[handle - 1].exchange(nullptr, std::memory_order_acq_rel);
    if (!slot) {
      return MMSYSERR_INVALHANDLE;
    }
    // Delivers what is still queued (bounded), then closes the device's session.
    slot->Close();
    delete slot;
    return MIDI_OK;
  }

  uint16_t PrepareHeader(uint16_t handle, MidiHeader* header) override {
    if (!Slot(handle)) {
      return MMSYSERR_INVALHANDLE;
    }
    if (!header) {
      return MMSYSERR_ERROR;
    }
    header->flags |= kHeaderPrepared;
    return MIDI_OK;
  }

  // Copies the bytes into the handle's ring, or answers MIDIERR_NOTREADY while it is full.
  uint16_t LongMsg(uint16_t handle, MidiHeader* header) override {
    HandleSlot* slot = Slot(handle);
    if (!slot) {
      return MMSYSERR_INVALHANDLE;
    }
    if (!header) {
      return MMSYSERR_ERROR;
    }
    if (!(header->flags & kHeaderPrepared)) {
      return MIDIERR_UNPREPARED;
    }
    if (!header->data || header->length == 0) {
      return MIDI_OK;
    }
    return slot->Queue(header->data, header->length, CurrentClock().NowUs(), header->dueUs);
  }

  // LongMsg copied the bytes: never MIDIERR_STILLPLAYING.
  uint16_t UnprepareHeader(uint16_t handle, MidiHeader* header) override {
    if (!Slot(handle)) {
      return MMSYSERR_INVALHANDLE;
    }
    if (!header) {
      return MMSYSERR_ERROR;
    }
    header->flags &= ~kHeaderPrepared;
    return MIDI_OK;
  }

  std::string MapperTargetName() {
    std::lock_guard<std::mutex> lock(listMutex_);
    EnsureListed();
    std::shared_ptr<OutputDevice> target = MapperTarget();
    return target ? target->Name() : "";
  }

 private:
  HandleSlot* Slot(uint16_t handle) const {
    if (handle == 0 || handle > kMaxHandles) {
      return nullptr;
    }
    return slots_[handle - 1].load(std::memory_order_acquire);
  }

  // All three need listMutex_ held.
  void Refresh() {
    std::vector<MidiPortListing> listings = ListAllBackends();
    std::vector<ListedDevice> fresh;
    for (const MidiPortListing& listing : listings) {
      fresh.push_back({listing.key, listing.name});
    }
    const std::vector<Placement> placed = MergeListing(listed_, fresh);
    devices_.resize(listed_.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      if (placed[i].made || !devices_[placed[i].index]) {
        devices_[placed[i].index] = listings[i].make(listed_[placed[i].index].name);
      }
    }
    listed_once_ = true;
  }
  void EnsureListed() {
    if (!listed_once_) {
      Refresh();
    }
  }
  std::shared_ptr<OutputDevice> MapperTarget() const {
    std::vector<MapperCandidate> candidates;
    for (size_t i = 0; i < devices_.size(); ++i) {
      const bool there = listed_[i].present && devices_[i] != nullptr;
      candidates.push_back(
          {listed_[i].name, there ? devices_[i]->Kind() : DeviceKind::kPort, there});
    }
    const int i = ResolveMapperTarget(candidates);
    return i < 0 ? nullptr : devices_[static_cast<size_t>(i)];
  }

  std::mutex listMutex_;
  std::vector<StableDevice> listed_;                    // by id
  std::vector<std::shared_ptr<OutputDevice>> devices_;  // by id; the last one made for each
  bool listed_once_ = false;
  std::mutex slotMutex_;
  std::array<std::atomic<HandleSlot*>, kMaxHandles> slots_{};
};

SystemDevices& Devices() {
  static SystemDevices devices;
  return devices;
}

}  // namespace

MidiOutSystem& SystemMidiOut() {
  return Devices();
}

std::string MapperTargetName() {
  return Devices().MapperTargetName();
}

}  // namespace taktor::platform
