// Each open of an ALSA port makes its own RtMidi client, so a session owns
// everything it sends through. The port is looked up again by its full name at every open: port
// numbers shift as other ports come and go, and a port that has gone makes the open fail.
#include "platform/midi/alsa/alsa_ports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include "platform/log.h"
#include "platform/midi/device_names.h"
#include "platform/midi/device_settings.h"
#include "platform/midi_out.h"

#if defined(TAKTOR_HAVE_RTMIDI)
#include <rtmidi/RtMidi.h>
#endif
#if defined(TAKTOR_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif

namespace taktor::platform {

namespace {
constexpr char kSequencer[] = "/dev/snd/seq";
}  // namespace

#if defined(TAKTOR_HAVE_RTMIDI)
namespace {

// RtMidi reports through this instead of printing or throwing once it is installed. `user`, when
// given, is the text last said for this client: a port that has gone fails every send, and one
// line says it.
void LogRtMidiError(RtMidiError::Type type, const std::string& text, void* user) {
  auto* last = static_cast<std::string*>(user);
  if (last != nullptr) {
    if (*last == text) {
      return;
    }
    *last = text;
  }
  const LogLevel level = type == RtMidiError::DEBUG_WARNING ? LogLevel::kDebug
                         : type == RtMidiError::WARNING     ? LogLevel::kInfo
                                                            : LogLevel::kWarning;
  Log(level, "MIDI port: %s", text.c_str());
}

// Whether the port system can be asked at all. Without this check RtMidi's constructors throw
// (ALSA) or print a warning on every attempt (JACK, when no server runs).
bool Answers(RtMidi::Api api) {
  switch (api) {
    case RtMidi::LINUX_ALSA:
      return access(kSequencer, R_OK | W_OK) == 0;
    case RtMidi::RTMIDI_DUMMY:
    case RtMidi::UNSPECIFIED:
      return false;
    default:
      return true;
  }
}

std::unique_ptr<RtMidiOut> MakeClient(RtMidi::Api api) {
  if (!Answers(api)) {
    return nullptr;
  }
  try {
    auto out = std::make_unique<RtMidiOut>(api, MidiClientName());
    out->setErrorCallback(LogRtMidiError, nullptr);
    return out;
  } catch (const RtMidiError& e) {
    Log(LogLevel::kWarning, "MIDI ports: no client of the port system: %s", e.getMessage().c_str());
  } catch (const std::exception& e) {
    Log(LogLevel::kWarning, "MIDI ports: no client of the port system: %s", e.what());
  }
  return nullptr;
}

class PortSession : public OutputSession {
 public:
  PortSession(std::unique_ptr<RtMidiOut> out, std::string name)
      : out_(std::move(out)), name_(std::move(name)) {
    out_->setErrorCallback(LogRtMidiError, &lastError_);
  }
  ~PortSession() override {
    try {
      out_->closePort();
      out_.reset();
    } catch (const std::exception& e) {
      Log(LogLevel::kWarning, "%s: closing the port failed: %s", name_.c_str(), e.what());
    }
  }
  void Send(const uint8_t* msg, size_t n) override {
    try {
      out_->sendMessage(msg, n);
    } catch (const std::exception& e) {
      // A port that has gone away hears nothing; playback goes on. Said once.
      if (!sendFailed_) {
        sendFailed_ = true;
        Log(LogLevel::kWarning, "%s: hears nothing more: %s", name_.c_str(), e.what());
      }
    }
  }

 private:
  std::unique_ptr<RtMidiOut> out_;
  std::string name_;
  std::string lastError_;  // what RtMidi said last for this port
  bool sendFailed_ = false;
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
      if (!out) {
        return MMSYSERR_NODRIVER;
      }
      const unsigned count = out->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        if (out->getPortName(i) != portName_) {
          continue;
        }
        out->openPort(i, "out");
        if (!out->isPortOpen()) {
          return MMSYSERR_ERROR;
        }
        *session = std::make_unique<PortSession>(std::move(out), name_);
        return MIDI_OK;
      }
      Log(LogLevel::kWarning, "%s: the port has gone", name_.c_str());
      return MMSYSERR_NODRIVER;
    } catch (const RtMidiError& e) {
      Log(LogLevel::kWarning, "%s: does not open: %s", name_.c_str(), e.getMessage().c_str());
    } catch (const std::exception& e) {
      Log(LogLevel::kWarning, "%s: does not open: %s", name_.c_str(), e.what());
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

namespace {

// The full names of the ALSA sequencer's ports, as RtMidi names them.
std::vector<std::string> AlsaPortNames() {
  std::vector<std::string> names;
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  bool compiled = false;
  for (RtMidi::Api api : apis) {
    compiled = compiled || api == RtMidi::LINUX_ALSA;
  }
  if (!compiled) {
    return names;
  }
  try {
    std::unique_ptr<RtMidiOut> out = MakeClient(RtMidi::LINUX_ALSA);
    if (!out) {
      return names;
    }
    const unsigned count = out->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      std::string name = out->getPortName(i);
      if (!name.empty()) {
        names.push_back(std::move(name));
      }
    }
  } catch (const RtMidiError& e) {
    Log(LogLevel::kWarning, "MIDI ports: the ALSA ports cannot be listed: %s",
        e.getMessage().c_str());
  } catch (const std::exception& e) {
    Log(LogLevel::kWarning, "MIDI ports: the ALSA ports cannot be listed: %s", e.what());
  }
  return names;
}

}  // namespace

#else

namespace {
std::vector<std::string> AlsaPortNames() {
  return {};
}
}  // namespace

#endif

namespace {

constexpr unsigned kAlsaHardwarePort = 1u << 16;  // SND_SEQ_PORT_TYPE_HARDWARE
#if defined(TAKTOR_HAVE_ALSA)
static_assert(kAlsaHardwarePort == SND_SEQ_PORT_TYPE_HARDWARE);

// The type bits of every ALSA sequencer port, by its "client:port" numbers.
std::map<std::string, unsigned> AlsaPortTypes() {
  std::map<std::string, unsigned> types;
  if (access(kSequencer, R_OK | W_OK) != 0) {
    return types;
  }
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
    return types;
  }
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int c = snd_seq_client_info_get_client(client);
    snd_seq_port_info_set_client(port, c);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      types[std::to_string(c) + ":" + std::to_string(snd_seq_port_info_get_port(port))] =
          snd_seq_port_info_get_type(port);
    }
  }
  snd_seq_close(seq);
  return types;
}
#else
std::map<std::string, unsigned> AlsaPortTypes() {
  return {};
}
#endif

// The type bits of the port RtMidi names "client:port C:P"; 0 when it is not found.
unsigned TypeOf(const std::map<std::string, unsigned>& types, const std::string& rtmidiName) {
  const size_t space = rtmidiName.rfind(' ');
  if (space == std::string::npos) {
    return 0;
  }
  const auto it = types.find(rtmidiName.substr(space + 1));
  return it == types.end() ? 0 : it->second;
}

}  // namespace

DeviceKind AlsaPortKind(const std::string& name, unsigned portType) {
  if (name.rfind("Midi Through", 0) == 0) {
    return DeviceKind::kThroughPort;
  }
  return (portType & kAlsaHardwarePort) != 0 ? DeviceKind::kHardwarePort : DeviceKind::kPort;
}

namespace {

std::string AlsaAbsence() {
#if defined(TAKTOR_HAVE_RTMIDI)
  struct stat st;
  if (stat(kSequencer, &st) != 0) {
    return std::string("no ALSA sequencer (") + kSequencer + " is not there)";
  }
  if (access(kSequencer, R_OK | W_OK) != 0) {
    return std::string("the ALSA sequencer (") + kSequencer +
           ") cannot be used: " + std::strerror(errno);
  }
  return "";
#else
  return "this build has no RtMidi for the ALSA sequencer";
#endif
}

std::vector<MidiPortListing> ListAlsaPorts() {
  std::vector<MidiPortListing> ports;
  const std::vector<std::string> alsa = AlsaPortNames();
  const std::map<std::string, unsigned> types =
      alsa.empty() ? std::map<std::string, unsigned>{} : AlsaPortTypes();
  for (const std::string& port : alsa) {
#if defined(TAKTOR_HAVE_RTMIDI)
    const DeviceKind kind = AlsaPortKind(port, TypeOf(types, port));
    ports.push_back({"alsa:" + port, DisplayPortName(port, true), kind,
                     [port, kind](const std::string& displayName) -> std::shared_ptr<OutputDevice> {
                       return std::make_shared<PortDevice>(RtMidi::LINUX_ALSA, port, displayName,
                                                           kind);
                     }});
#endif
  }
  return ports;
}

}  // namespace

const MidiBackend kAlsaBackend = {"ALSA", AlsaAbsence, ListAlsaPorts};

}  // namespace taktor::platform

// The entry point the platform looks up (midi/system_backends.h).
extern "C" const taktor::platform::MidiBackend* TaktorAlsaBackend() {
  return &taktor::platform::kAlsaBackend;
}
