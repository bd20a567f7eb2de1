#include "platform/audio/audio_presence.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#if defined(TAKTOR_HAVE_JACK)
#include <jack/jack.h>
#endif

namespace taktor::platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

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
    if (n > 4 && std::strncmp(entry->d_name, "pcmC", 4) == 0 && entry->d_name[n - 1] == 'p') {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

#if defined(TAKTOR_HAVE_JACK)
void QuietJack(const char*) {}
#endif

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
    return !places.pulseServer.empty() || IsSocket(places.runtimeDir + "/pulse/native");
  }
  if (driver == "pipewire") {
    if (!places.pipewireRemote.empty()) {
      return true;
    }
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
#if defined(TAKTOR_HAVE_JACK)
  static const bool quiet = [] {
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    return true;
  }();
  (void)quiet;
  jack_status_t status;
  // A name of this process's own: a client's name also names its socket, whatever the server,
  // so processes asking different servers at once must not share one.
  static const std::string name = "taktor-probe-" + std::to_string(getpid());
  jack_client_t* probe = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (probe == nullptr) {
    return false;
  }
  jack_client_close(probe);
  return true;
#else
  return false;
#endif
}

}  // namespace taktor::platform
