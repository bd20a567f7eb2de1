// Each open of a port makes its own RtMidi client, so a session owns everything it sends
// through. The port is looked up again by its full name at every open: port numbers shift as
// other ports come and go, and a port that has gone makes the open fail.
#include "platform/devices/rtmidi_ports.h"

#include <exception>
#include <string>

#include "platform/devices/audio_presence.h"
#include "platform/devices/device_names.h"
#include "platform/devices/device_settings.h"
#include "platform/devices/jack_cycle_watch.h"
#include "platform/midi_out.h"

#if defined(TAKTOR_HAVE_RTMIDI)
#include <rtmidi/RtMidi.h>
#include <unistd.h>
#endif

namespace taktor::platform {

#if defined(TAKTOR_HAVE_RTMIDI)
namespace {

// The name the port systems show for this program's connections ([MIDI Ports] ClientName).
std::string ClientName() {
  return DeviceSetting("MIDI Ports", "ClientName", nullptr, "Taktor");
}

// RtMidi reports through this instead of printing or throwing once it is installed.
void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

// Whether the port system can be asked at all. Without this check RtMidi's constructors throw
// (ALSA) or print a warning on every attempt (JACK, when no server runs).
bool Answers(RtMidi::Api api) {
  switch (api) {
    case RtMidi::LINUX_ALSA:
      return access("/dev/snd/seq", R_OK | W_OK) == 0;
    case RtMidi::UNIX_JACK:
      return JackServerRuns();
    case RtMidi::RTMIDI_DUMMY:
    case RtMidi::UNSPECIFIED:
      return false;
    default:
      return true;
  }
}

std::unique_ptr<RtMidiOut> MakeClient(RtMidi::Api api) {
  if (!Answers(api)) return nullptr;
  try {
    auto out = std::make_unique<RtMidiOut>(api, ClientName());
    out->setErrorCallback(IgnoreRtMidiError, nullptr);
    return out;
  } catch (const RtMidiError&) {
  } catch (const std::exception&) {
  }
  return nullptr;
}

// How long a JACK output waits for the server's cycles at most, when it opens and when it
// closes: a server that has gone or hangs must not hold up a play or a stop for long.
constexpr uint32_t kDrainBoundMs = 1000;

class PortSession : public OutputSession {
 public:
  PortSession(std::unique_ptr<RtMidiOut> out, std::unique_ptr<JackCycleWatch> watch)
      : out_(std::move(out)), watch_(std::move(watch)) {}
  ~PortSession() override {
    // What was sent last (a stop's release messages) is still queued for the server's next
    // cycle; closing now would lose it, and a note would keep sounding.
    if (watch_) watch_->WaitCycles(2, kDrainBoundMs);
    try {
      out_->closePort();
      out_.reset();
    } catch (...) {
    }
  }
  void Send(const uint8_t* msg, size_t n) override {
    try {
      out_->sendMessage(msg, n);
    } catch (...) {
      // A port that has gone away hears nothing; playback goes on.
    }
  }

 private:
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<JackCycleWatch> watch_;  // JACK ports only
};

class PortDevice : public OutputDevice {
 public:
  PortDevice(RtMidi::Api api, std::string portName, std::string displayName, DeviceKind kind)
      : api_(api), portName_(std::move(portName)), name_(std::move(displayName)), kind_(kind) {}
  const std::string& Name() const override { return name_; }
  DeviceKind Kind() const override { return kind_; }

  uint16_t Open(std::unique_ptr<OutputSession>* session) override {
    try {
      std::unique_ptr<RtMidiOut> out = MakeClient(api_);
      if (!out) return MMSYSERR_NODRIVER;
      const unsigned count = out->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        if (out->getPortName(i) != portName_) continue;
        out->openPort(i, "out");
        if (!out->isPortOpen()) return MMSYSERR_ERROR;
        std::unique_ptr<JackCycleWatch> watch;
        if (api_ == RtMidi::UNIX_JACK) {
          watch = std::make_unique<JackCycleWatch>();
          if (watch->Open()) {
            // The new connection carries events from the server's next cycle on; what is sent
            // before that (a play's reset messages) would be written to an unconnected port.
            watch->WaitCycles(2, kDrainBoundMs);
          } else {
            watch.reset();
          }
        }
        *session = std::make_unique<PortSession>(std::move(out), std::move(watch));
        return MIDI_OK;
      }
      return MMSYSERR_NODRIVER;  // the port has gone
    } catch (const RtMidiError&) {
    } catch (const std::exception&) {
    }
    return MMSYSERR_ERROR;
  }

 private:
  RtMidi::Api api_;
  std::string portName_;  // as RtMidi names it, to find the port again
  std::string name_;
  DeviceKind kind_;
};

}  // namespace

std::vector<std::shared_ptr<OutputDevice>> ListRtMidiPorts() {
  struct Found {
    RtMidi::Api api;
    std::string portName;
  };
  std::vector<Found> found;
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  // ALSA before JACK, whatever order the library was built with.
  for (RtMidi::Api wanted : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
    bool compiled = false;
    for (RtMidi::Api api : apis) compiled = compiled || api == wanted;
    if (!compiled) continue;
    try {
      std::unique_ptr<RtMidiOut> out = MakeClient(wanted);
      if (!out) continue;
      const unsigned count = out->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        std::string name = out->getPortName(i);
        if (!name.empty()) found.push_back({wanted, std::move(name)});
      }
    } catch (const RtMidiError&) {
    } catch (const std::exception&) {
    }
  }
  std::vector<std::string> names;
  for (const Found& f : found) {
    names.push_back(DisplayPortName(f.portName, f.api == RtMidi::LINUX_ALSA));
  }
  MakeNamesUnique(names);
  std::vector<std::shared_ptr<OutputDevice>> devices;
  for (size_t i = 0; i < found.size(); ++i) {
    const bool through =
        found[i].api == RtMidi::LINUX_ALSA && found[i].portName.rfind("Midi Through", 0) == 0;
    devices.push_back(
        std::make_shared<PortDevice>(found[i].api, found[i].portName, names[i],
                                     through ? DeviceKind::kThroughPort : DeviceKind::kPort));
  }
  return devices;
}

#else

std::vector<std::shared_ptr<OutputDevice>> ListRtMidiPorts() {
  return {};
}

#endif

}  // namespace taktor::platform
