#include "platform/midi/recorder/midi_recorder_device.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/formats/smf_writer.h"
#include "platform/log.h"
#include "platform/midi/device_settings.h"
#include "platform/midi/fresh_output_path.h"
#include "platform/midi_out.h"
#include "platform/output_file_errors.h"

namespace taktor::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

class RecorderDevice;

class RecorderSession : public OutputSession {
 public:
  explicit RecorderSession(RecorderDevice* device) : device_(device) {}
  ~RecorderSession() override;
  void Send(const uint8_t* msg, size_t n) override;
  void SendAt(const uint8_t* msg, size_t n, uint64_t stampUs) override;
  // Kept by their stamps: a tenth of a second late costs nothing.
  uint32_t BatchMs() const override { return 100; }

 private:
  RecorderDevice* device_;
};

// One short mutex guards the recording: sessions of the device (a port and the mapper may both
// lead here) and the open and close calls share it. A message costs an append to memory.
class RecorderDevice : public OutputDevice {
 public:
  const std::string& Name() const override { return name_; }
  DeviceKind Kind() const override { return DeviceKind::kRecorder; }

  uint16_t Open(std::unique_ptr<OutputSession>* session) override {
    std::string path = DeviceSetting("MIDI Recorder", "File", "TAKTOR_RECORD_OUT", "");
    std::lock_guard<std::mutex> lock(mutex_);
    if (path.empty()) {
      // Not named by the user: a new file of this run, said once, never one already there.
      if (freshPath_.empty()) {
        freshPath_ = FreshOutputPath("taktor-record", ".mid");
        Log(LogLevel::kWarning, "%s: writing %s", name_.c_str(), freshPath_.c_str());
      }
      path = freshPath_;
    }
    if (opens_ == 0) {
      if (!smf_ || path != path_) {
        smf_ = std::make_unique<SmfWriter>(kRecorderDivision);
        smf_->SetSpillFolder(FolderOf(path));
        smf_->AddTrack();
        smf_->AddTrack();
        smf_->Tempo(0, 0, kRecorderTempo);
        path_ = path;
        baseTick_ = 0;
      }
      // Make sure the file can be written before anything is recorded.
      std::string error;
      if (!smf_->WriteFile(path_, &error)) {
        ReportOutputFileError(name_, error);
        smf_.reset();
        return MMSYSERR_ERROR;
      }
      openedAt_ = CurrentClock().NowUs();
    }
    ++opens_;
    *session = std::make_unique<RecorderSession>(this);
    return MIDI_OK;
  }

  void Record(const uint8_t* msg, size_t n) { RecordAt(msg, n, CurrentClock().NowUs()); }
  // `atUs` is a time of the clock, as NowUs gives it.
  // Each open handle delivers on a thread of its own, so two handles' messages may arrive out of
  // the order in which they were sent; they are kept in the order of their time stamps (and of
  // arrival within one stamp) until the last handle closes.
  void RecordAt(const uint8_t* msg, size_t n, uint64_t atUs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!smf_) {
      return;
    }
    const uint32_t tick = TickAt(atUs);
    auto at = std::upper_bound(pending_.begin(), pending_.end(), tick,
                               [](uint32_t t, const Pending& p) { return t < p.tick; });
    pending_.insert(at, Pending{tick, std::vector<uint8_t>(msg, msg + n)});
  }

  void CloseSession() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (opens_ == 0 || --opens_ > 0) {
      return;
    }
    baseTick_ = TickNow();
    if (!smf_) {
      return;
    }
    for (const Pending& p : pending_) {
      smf_->Message(1, p.tick, p.bytes.data(), p.bytes.size());
    }
    pending_.clear();
    // The recording as far as it went stays in memory and in the file of the last good write.
    std::string error;
    if (!smf_->WriteFile(path_, &error)) {
      ReportOutputFileError(name_, error);
    }
  }

 private:
  uint32_t TickNow() { return TickAt(CurrentClock().NowUs()); }
  // The nearest tick; a stamp from before the open (a message queued just before) is the open's.
  uint32_t TickAt(uint64_t atUs) const {
    const uint64_t since = atUs > openedAt_ ? atUs - openedAt_ : 0;
    return baseTick_ + static_cast<uint32_t>((since + kRecorderUsPerTick / 2) / kRecorderUsPerTick);
  }

  const std::string name_ = kMidiRecorderName;
  std::mutex mutex_;
  int opens_ = 0;
  struct Pending {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::unique_ptr<SmfWriter> smf_;
  std::vector<Pending> pending_;  // messages of the current open, in time order
  std::string path_;
  std::string freshPath_;  // this run's file when the settings name none
  uint32_t baseTick_ = 0;  // ticks recorded before the current open
  uint64_t openedAt_ = 0;  // clock time of the current open, in µs
};

RecorderSession::~RecorderSession() {
  device_->CloseSession();
}
void RecorderSession::Send(const uint8_t* msg, size_t n) {
  device_->Record(msg, n);
}
void RecorderSession::SendAt(const uint8_t* msg, size_t n, uint64_t stampUs) {
  device_->RecordAt(msg, n, stampUs);
}

}  // namespace

std::shared_ptr<OutputDevice> MakeMidiRecorderDevice() {
  return std::make_shared<RecorderDevice>();
}

namespace {
std::vector<MidiPortListing> ListRecorder() {
  static const std::shared_ptr<OutputDevice> recorder = MakeMidiRecorderDevice();
  return {FixedListing("recorder", recorder)};
}
}  // namespace

const MidiBackend kMidiRecorderBackend = {kMidiRecorderName, AlwaysThere, ListRecorder};

}  // namespace taktor::platform
