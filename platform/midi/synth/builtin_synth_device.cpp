#include "platform/midi/synth/builtin_synth_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_presence.h"
#include "platform/audio/audio_quiet.h"
#include "platform/audio/soundfont.h"
#include "platform/audio/synth_renderer.h"
#include "platform/clock.h"
#include "platform/formats/wav_writer.h"
#include "platform/log.h"
#include "platform/midi/device_settings.h"
#include "platform/midi/fresh_output_path.h"
#include "platform/midi_out.h"
#include "platform/output_file_errors.h"

namespace taktor::platform {
namespace {

constexpr const char* kSection = "Built-in Synth";
constexpr double kSampleRate = 44100;
constexpr size_t kRenderFrames = 256;
constexpr uint32_t kRenderWakeMs = 5;

constexpr const char* kDefaultDrivers = "pipewire,pulseaudio,alsa,jack";

// The audio drivers to try, in order. The drivers of the default list are tried only where
// their server or device is there at all; drivers the user named are always tried.
std::vector<std::string> AudioDrivers() {
  const std::string chosen = DeviceSetting(kSection, "AudioDriver", "TAKTOR_AUDIO_DRIVER", "");
  const bool byDefault = chosen.empty();
  const AudioPlaces places = SystemAudioPlaces();
  std::vector<std::string> drivers;
  std::stringstream in(byDefault ? kDefaultDrivers : chosen);
  for (std::string item; std::getline(in, item, ',');) {
    const size_t first = item.find_first_not_of(" \t");
    const size_t last = item.find_last_not_of(" \t");
    if (first == std::string::npos) {
      continue;
    }
    item = item.substr(first, last - first + 1);
    if (item == "wav" || item == "none") {
      break;
    }
    if (byDefault && !AudioDriverPresent(item, places)) {
      continue;
    }
    drivers.push_back(item);
  }
  return drivers;
}

class SynthDevice;

class SynthSession : public OutputSession {
 public:
  explicit SynthSession(SynthDevice* device) : device_(device) {}
  ~SynthSession() override;
  void Send(const uint8_t* msg, size_t n) override;

 private:
  SynthDevice* device_;
};

class SynthDevice : public OutputDevice {
 public:
  ~SynthDevice() override { StopOutput(); }
  const std::string& Name() const override { return name_; }
  DeviceKind Kind() const override { return DeviceKind::kSynth; }

  uint16_t Open(std::unique_ptr<OutputSession>* session) override {
    std::lock_guard<std::mutex> lock(openMutex_);
    if (opens_ == 0) {
      const uint16_t result = StartOutput();
      if (result != MIDI_OK) {
        return result;
      }
    }
    ++opens_;
    *session = std::make_unique<SynthSession>(this);
    return MIDI_OK;
  }

  void CloseSession() {
    std::lock_guard<std::mutex> lock(openMutex_);
    if (opens_ > 0 && --opens_ == 0) {
      StopOutput();
    }
  }

  // fluid_synth_* calls are thread-safe: messages go to the synth directly, from any thread.
  void Send(const uint8_t* msg, size_t n) { renderer_.Send(msg, n); }

 private:
  uint16_t StartOutput() {
    if (!renderer_.IsOpen()) {
      const SoundFontChoice choice = BuiltinSynthSoundFonts();
      if (!choice.missing.empty()) {
        TellOnce("SoundFont " + choice.missing + " does not exist; using " + choice.Describe(),
                 &toldSoundFont_);
      }
      SynthOptions options;
      options.gainDb = BuiltinSynthGainDb();
      if (choice.files.empty() || !renderer_.Open(choice.files, kSampleRate, options)) {
        TellOnce(choice.files.empty() ? "no SoundFont found" : renderer_.Error(), &toldError_);
        return MMSYSERR_NODRIVER;
      }
      Log(LogLevel::kInfo, "Built-in Synth: SoundFont %s", choice.Describe().c_str());
    }
    RouteSynthLog();
    probeFailures_.clear();
    for (const std::string& driver : AudioDrivers()) {
      QuietAudioProbe quiet;
      TakeProbeMessage();
      if (renderer_.StartAudio(driver)) {
        return MIDI_OK;
      }
      std::string reason = renderer_.Error();
      const std::string said = TakeProbeMessage();
      if (!said.empty()) {
        reason += ": " + said;
      }
      Log(LogLevel::kInfo, "Built-in Synth: %s", reason.c_str());
      probeFailures_ += (probeFailures_.empty() ? "" : "; ") + reason;
    }
    return StartWav() ? MIDI_OK : MMSYSERR_ERROR;
  }

  // Logs `what` as a warning unless it was the last thing said in `told`.
  static void TellOnce(const std::string& what, std::string* told) {
    if (what == *told) {
      return;
    }
    Log(LogLevel::kWarning, "Built-in Synth: %s", what.c_str());
    *told = what;
  }

  bool StartWav() {
    std::string path = DeviceSetting(kSection, "WavFile", "TAKTOR_WAV_OUT", "");
    if (path.empty()) {
      // Not named by the user: a new file of this run (the "writing" line below says where).
      if (freshWavPath_.empty()) {
        freshWavPath_ = FreshOutputPath("taktor-out", ".wav");
      }
      path = freshWavPath_;
    }
    const bool continuing = path == wav_.Path() && wav_.DataBytes() > 0;
    if (!(continuing && wav_.Resume()) && !wav_.Create(path, kSampleRate, 2)) {
      ReportOutputFileError(name_, wav_.Error());
      return false;
    }
    wavFailed_ = false;
    // Said once for each file: where the sound goes instead.
    TellOnce("no audio output (" + (probeFailures_.empty() ? "no audio driver" : probeFailures_) +
                 "), writing " + path,
             &toldWav_);
    stop_ = false;
    renderThread_ = std::thread([this] { RenderLoop(); });
    return true;
  }

  // Renders as many frames as real time has moved on since the start, then sleeps a little.
  void RenderLoop() {
    Clock& clock = SystemClock();
    const uint32_t start = clock.NowMs();
    uint64_t rendered = 0;
    int16_t buffer[kRenderFrames * 2];
    std::unique_lock<std::mutex> lock(renderMutex_);
    while (!stop_) {
      lock.unlock();
      const uint64_t due =
          static_cast<uint64_t>(clock.NowMs() - start) * static_cast<uint64_t>(kSampleRate) / 1000;
      while (rendered + kRenderFrames <= due) {
        renderer_.Render(buffer, kRenderFrames);
        // After a failed write (a full disk) the file keeps what was written before it.
        if (!wavFailed_ && !wav_.Write(buffer, kRenderFrames)) {
          wavFailed_ = true;
          ReportOutputFileError(name_, wav_.Error());
        }
        rendered += kRenderFrames;
      }
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(kRenderWakeMs), [this] { return stop_; });
    }
  }

  void StopOutput() {
    renderer_.StopAudio();
    if (renderThread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(renderMutex_);
        stop_ = true;
      }
      wake_.notify_all();
      renderThread_.join();
    }
    if (wav_.IsWriting() && !wav_.Finish()) {
      ReportOutputFileError(name_, wav_.Error());
    }
    // Nothing left sounding when the synth is opened again.
    if (renderer_.IsOpen()) {
      static const uint8_t kAllSoundOff[] = {0xB0, 0x78, 0x00};
      for (uint8_t ch = 0; ch < 16; ++ch) {
        const uint8_t msg[3] = {static_cast<uint8_t>(kAllSoundOff[0] | ch), kAllSoundOff[1],
                                kAllSoundOff[2]};
        renderer_.Send(msg, 3);
      }
    }
  }

  const std::string name_ = kBuiltinSynthName;
  std::mutex openMutex_;
  int opens_ = 0;
  SynthRenderer renderer_;
  WavWriter wav_;
  std::string toldWav_;        // the last "no audio output" said
  std::string probeFailures_;  // why each audio driver tried at the last start did not open
  std::string toldError_;      // the last failure to set the synth up that was said
  std::string toldSoundFont_;  // the last SoundFont asked for that was not there
  std::string freshWavPath_;   // this run's WAV file when the settings name none
  std::thread renderThread_;
  std::mutex renderMutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool wavFailed_ = false;  // render thread only while it runs
};

SynthSession::~SynthSession() {
  device_->CloseSession();
}
void SynthSession::Send(const uint8_t* msg, size_t n) {
  device_->Send(msg, n);
}

}  // namespace

SoundFontChoice BuiltinSynthSoundFonts() {
  return ChooseSoundFonts(DeviceSetting(kSection, "SoundFont", "TAKTOR_SOUNDFONT", ""));
}

double BuiltinSynthGainDb() {
  const std::string text = DeviceSetting(kSection, "Gain", "TAKTOR_SYNTH_GAIN", "");
  char* end = nullptr;
  const double db = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || *end != '\0' ||
      !(db >= kMinGainDb && db <= kMaxGainDb)) {
    if (!text.empty()) {
      Log(LogLevel::kWarning, "Built-in Synth: gain %s is no number of dB from %g to %g; using 0",
          text.c_str(), kMinGainDb, kMaxGainDb);
    }
    return 0;
  }
  return db;
}

std::shared_ptr<OutputDevice> MakeBuiltinSynthDevice() {
  return std::make_shared<SynthDevice>();
}

namespace {
std::vector<MidiPortListing> ListSynth() {
  static const std::shared_ptr<OutputDevice> synth = MakeBuiltinSynthDevice();
  return {FixedListing("synth", synth)};
}
}  // namespace

const MidiBackend kBuiltinSynthBackend = {kBuiltinSynthName, AlwaysThere, ListSynth};

}  // namespace taktor::platform
