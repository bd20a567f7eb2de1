/*
 * Answers whether a driver is worth opening. SystemAudioPlaces takes the environment into an
 * AudioPlaces, and AudioDriverPresent then checks the driver's traces in the places it is given,
 * without reading the environment for them itself. Only "jack" ignores those places and asks
 * JackServerRuns at the time of the call.
 */
#include "platform/audio/audio_presence.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/midi/system_backends.h"

namespace taktor::platform {
namespace {

// An unset variable and an empty one both come back as "".
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Shows that a socket file exists, not that a server is listening on it.
bool IsSocket(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// ALSA names playback devices pcmC<card>D<device>p.
bool HasPlaybackNode(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return false;
  }
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    const size_t n = std::strlen(entry->d_name);
    // The last letter tells the direction: pcmC0D0p plays, while pcmC0D0c captures and is passed
    // over.
    if (n > 4 && std::strncmp(entry->d_name, "pcmC", 4) == 0 && entry->d_name[n - 1] == 'p') {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

AudioPlaces SystemAudioPlaces() {
  AudioPlaces places;
  places.soundDevices = "/dev/snd";
  places.runtimeDir = Env("XDG_RUNTIME_DIR");
  if (places.runtimeDir.empty()) {
    places.runtimeDir = "/run/user/" + std::to_string(getuid());
  }
  places.pulseServer = Env("PULSE_SERVER");
  places.pipewireRemote = Env("PIPEWIRE_REMOTE");
  places.pipewireRuntime = Env("PIPEWIRE_RUNTIME_DIR");
  return places;
}

bool AudioDriverPresent(const std::string& driver, const AudioPlaces& places) {
  if (driver == "alsa") {
    return HasPlaybackNode(places.soundDevices);
  }
  if (driver == "pulseaudio") {
    // A server named in the variable counts as present without being contacted.
    return !places.pulseServer.empty() || IsSocket(places.runtimeDir + "/pulse/native");
  }
  if (driver == "pipewire") {
    if (!places.pipewireRemote.empty()) {
      return true;
    }
    // A miss here is not final: the socket in runtimeDir is still tried.
    if (!places.pipewireRuntime.empty() && IsSocket(places.pipewireRuntime + "/pipewire-0")) {
      return true;
    }
    return IsSocket(places.runtimeDir + "/pipewire-0");
  }
  if (driver == "jack") {
    return JackServerRuns();
  }
  return true;
}

bool JackServerRuns() {
  // The back ends' library asks (midi/system_backends.h): libjack is loaded only then.
  using Answers = bool (*)();
  const auto answers = reinterpret_cast<Answers>(SystemBackendEntry("TaktorJackServerRuns"));
  return answers != nullptr && answers();
}

}  // namespace taktor::platform
