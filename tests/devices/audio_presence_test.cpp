// Which audio drivers are worth trying, judged from device nodes and server sockets laid out in
// a folder of the test's own, and from a JACK server that does not run.
#include "platform/audio/audio_presence.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/devices/device_test_env.h"

namespace taktor::platform {
namespace {

namespace fs = std::filesystem;

// A listening-capable socket file at `path`, as a server leaves it.
bool MakeSocket(const fs::path& path) {
  // bind creates the socket file but not the folders above it.
  fs::create_directories(path.parent_path());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is held back, so the path stays terminated however
  // long it is.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Closing leaves the socket file in place with nobody listening, so the cases that expect a
  // driver to be present rest on the file alone.
  close(fd);
  return bound;
}

void MakeFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "";
}

// One row: what is laid out on disk, what the environment names ("" for nothing), and whether
// `driver` should then count as present.
struct Case {
  const char* what;
  const char* driver;
  std::vector<const char*> sockets;  // under the test folder
  std::vector<const char*> files;    // under the test folder
  const char* pulseServer;
  const char* pipewireRemote;
  bool pipewireRuntimeHere;  // $PIPEWIRE_RUNTIME_DIR points to "pw" in the test folder
  bool present;
};

TEST(AudioPresence, DriversAreThereWhereTheirDeviceOrServerSocketIs) {
  // Rows come in near pairs that differ in what decides the answer. For ALSA it is the node's last
  // letter: pcmC0D0c captures, pcmC1D3p plays. The row without a PipeWire socket still has
  // PulseAudio's, which must not count for it. "oss" is present with nothing laid out, since
  // present means worth trying, not sure to open.
  const Case cases[] = {
      {"no sound devices", "alsa", {}, {}, "", "", false, false},
      {"capture and control nodes only",
       "alsa",
       {},
       {"snd/controlC0", "snd/pcmC0D0c"},
       "",
       "",
       false,
       false},
      {"a playback node", "alsa", {}, {"snd/controlC0", "snd/pcmC1D3p"}, "", "", false, true},
      {"no PulseAudio socket", "pulseaudio", {}, {}, "", "", false, false},
      {"a file where the socket belongs",
       "pulseaudio",
       {},
       {"run/pulse/native"},
       "",
       "",
       false,
       false},
      {"PulseAudio's socket", "pulseaudio", {"run/pulse/native"}, {}, "", "", false, true},
      {"a PulseAudio server named", "pulseaudio", {}, {}, "tcp:sound.local", "", false, true},
      {"no PipeWire socket", "pipewire", {"run/pulse/native"}, {}, "", "", false, false},
      {"PipeWire's socket", "pipewire", {"run/pipewire-0"}, {}, "", "", false, true},
      {"PipeWire's socket in its own folder",
       "pipewire",
       {"pw/pipewire-0"},
       {},
       "",
       "",
       true,
       true},
      {"a PipeWire server named", "pipewire", {}, {}, "", "pipewire-1", false, true},
      {"a driver only opening can judge", "oss", {}, {}, "", "", false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The process id and the row number give each row a folder of its own, so no row sees
    // another's sockets and parallel runs don't collide.
    const fs::path dir = fs::temp_directory_path() /
                         ("taktor_audio_" + std::to_string(getpid()) + "_" + std::to_string(++n));
    fs::create_directories(dir);
    for (const char* s : c.sockets) {
      // Stops the test, because a row without its socket would be judged on the wrong layout.
      ASSERT_TRUE(MakeSocket(dir / s)) << s;
    }
    for (const char* f : c.files) {
      MakeFile(dir / f);
    }
    AudioPlaces places;
    places.soundDevices = (dir / "snd").string();
    places.runtimeDir = (dir / "run").string();
    places.pulseServer = c.pulseServer;
    places.pipewireRemote = c.pipewireRemote;
    // The socket of the row that sets this lies only in "pw", not in "run", so finding it proves
    // that this folder is searched.
    if (c.pipewireRuntimeHere) {
      places.pipewireRuntime = (dir / "pw").string();
    }
    EXPECT_EQ(AudioDriverPresent(c.driver, places), c.present);
    fs::remove_all(dir);
  }
}

// The guards put the variables back in reverse order. XDG_RUNTIME_DIR has two: the later one
// restores "/tmp/taktor-runtime", then the first restores what was there before the test.
TEST(AudioPresence, PlacesComeFromTheEnvironment) {
  test_env::ScopedEnv runtime("XDG_RUNTIME_DIR", "/tmp/taktor-runtime");
  test_env::ScopedEnv pulse("PULSE_SERVER", "unix:/tmp/pulse-socket");
  test_env::ScopedEnv remote("PIPEWIRE_REMOTE", nullptr);
  test_env::ScopedEnv pipewire("PIPEWIRE_RUNTIME_DIR", nullptr);
  AudioPlaces places = SystemAudioPlaces();
  EXPECT_EQ(places.soundDevices, "/dev/snd");
  EXPECT_EQ(places.runtimeDir, "/tmp/taktor-runtime");
  EXPECT_EQ(places.pulseServer, "unix:/tmp/pulse-socket");
  // Unset variables come out as empty strings, which the table above uses for "no server named".
  EXPECT_EQ(places.pipewireRemote, "");
  EXPECT_EQ(places.pipewireRuntime, "");
  // Without a runtime folder named, the user's usual one.
  test_env::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  // Asked afresh, since `places` was filled while the variable was still set.
  EXPECT_EQ(SystemAudioPlaces().runtimeDir, "/run/user/" + std::to_string(getuid()));
}

TEST(AudioPresence, JackIsAbsentWhenNoServerRunsAndTheAskingStartsNone) {
  // A name with the process id in it keeps a JACK server already running on the machine from
  // answering.
  const std::string server = "taktor-absent-" + std::to_string(getpid());
  test_env::ScopedEnv name("JACK_DEFAULT_SERVER", server.c_str());
  // With this unset the environment does not forbid libjack to start a server, so the code asked
  // must prevent that itself.
  test_env::ScopedEnv mayStart("JACK_NO_START_SERVER", nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(JackServerRuns());
  EXPECT_FALSE(AudioDriverPresent("jack", AudioPlaces{}));
  // The third question would find a server that either of the first two had started.
  EXPECT_FALSE(JackServerRuns()) << "asking started a server";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace taktor::platform
