// CPU cost of the player window `taktor`, as a share of one core over a span of wall time:
//   - idle: the window open, no song;
//   - playing: a dense song playing to the MIDI Recorder (the engine's timer and delivery
//     threads included);
//   - baseline, in the same run: the same window playing the same song with its panels switched
//     off, so that nothing is shown or refreshed: the engine's cost inside the window's process.
//     The window's own share while playing is the difference, and the ratio says how much the
//     display adds. `taktor-cli play` of the song is shown beside them for reference.
//   - the same with the channel panel shown as well (its meters refreshed while playing).
// Goal: the window's own share under 0.5 % of one core, idle and playing, and under 1 % with
// the channel panel; reported as PASS or MISS. Without DISPLAY the window runs on Qt's offscreen
// platform (no drawing to a server).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace {

constexpr double kGoalPercent = 0.5;
constexpr double kChannelPanelGoalPercent = 1.0;

// The programs' folder of the build (build/PRESET/bin), where taktor and taktor-cli are built;
// this program lives in build/PRESET/bench/bin.
std::string BinDir() {
  const auto self = std::filesystem::canonical("/proc/self/exe");
  return (self.parent_path().parent_path().parent_path() / "bin").string();
}

// CPU seconds of a process so far: the time on a core of each of its threads, in nanoseconds
// (the scheduler's own count, finer than the clock ticks of /proc/PID/stat).
double CpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) {
      total += static_cast<double>(ns) / 1e9;
    }
  }
  return total;
}

pid_t Launch(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : env) {
      putenv(const_cast<char*>(e.c_str()));
    }
    const int null = open("/dev/null", 0);
    dup2(null, 0);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The process's share of one core over `seconds`, after a second to settle.
double Measure(const std::vector<std::string>& args, const std::vector<std::string>& env,
               double seconds) {
  const pid_t pid = Launch(args, env);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu1 = CpuSeconds(pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return 100.0 * (cpu1 - cpu0) / wall;
}

// Sixteen notes a second on two channels for longer than the measurement; returns its path.
std::string WriteBenchSong(const std::string& dir, double seconds) {
  taktor::test::SongBuilder song;
  song.Title("Bench").Timebase(48).Tempo(120);
  std::vector<taktor::test::Event> melody, bass;
  const int notes = static_cast<int>((seconds + 5) * 16);
  for (int i = 0; i < notes; ++i) {
    melody.push_back(taktor::test::Note(60 + i % 12, 6, 5, 100));
  }
  for (int i = 0; i < notes / 4; ++i) {
    bass.push_back(taktor::test::Note(36 + i % 5, 24, 20, 90));
  }
  song.Track(0).Events(melody);
  song.Track(1).Channel(1).Events(bass);
  std::string path = dir + "/bench.rcp";
  const std::vector<uint8_t> bytes = song.Build();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string bin = BinDir();
  for (const char* program : {"taktor", "taktor-cli"}) {
    if (access((bin + "/" + program).c_str(), X_OK) != 0) {
      std::fprintf(stderr, "window_cpu_bench: %s/%s is not built\n", bin.c_str(), program);
      return 1;
    }
  }
  char pattern[] = "/tmp/taktor-window-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    return 1;
  }
  const std::string dir = pattern;
  const std::string bare = dir + "/bare";
  std::filesystem::create_directory(bare);
  const char* ports = "[OutPort]\nPort A=MIDI Recorder\nPort B=MIDI Recorder\n";
  std::ofstream(dir + "/Taktor.ini") << ports << "[Display]\nSwitches=0x8007\n";
  std::ofstream(bare + "/Taktor.ini") << ports << "[Display]\nSwitches=0x8000\n";
  const std::string channels = dir + "/channels";
  std::filesystem::create_directory(channels);
  std::ofstream(channels + "/Taktor.ini") << ports << "[Display]\nSwitches=0x800F\n";

  const std::string path = WriteBenchSong(dir, seconds);

  std::vector<std::string> env = {"TAKTOR_CONFIG_DIR=" + dir,
                                  "TAKTOR_RECORD_OUT=" + dir + "/recording.mid"};
  const bool display =
      std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!display) {
    env.push_back("QT_QPA_PLATFORM=offscreen");
  }

  const std::string taktor = bin + "/taktor";
  const std::string cli = bin + "/taktor-cli";
  const double idle = Measure({taktor}, env, seconds);
  const double playing = Measure({taktor, path}, env, seconds);
  std::vector<std::string> bareEnv = env;
  bareEnv[0] = "TAKTOR_CONFIG_DIR=" + bare;
  const double baseline = Measure({taktor, path}, bareEnv, seconds);
  const double terminal = Measure(
      {cli, "play", "--port-a", "MIDI Recorder", "--port-b", "MIDI Recorder", path}, env, seconds);
  std::vector<std::string> channelsEnv = env;
  channelsEnv[0] = "TAKTOR_CONFIG_DIR=" + channels;
  const double withPanel = Measure({taktor, path}, channelsEnv, seconds);
  const double windowShare = playing - baseline;
  const double panelShare = withPanel - baseline;

  std::printf("window_cpu_bench: %.0f s each, %s\n", seconds,
              display ? "on the display" : "offscreen (no display)");
  std::printf("  idle window                 %6.3f %% of one core   %s (goal < %.1f %%)\n", idle,
              idle < kGoalPercent ? "PASS" : "MISS", kGoalPercent);
  std::printf("  playing window              %6.3f %% of one core\n", playing);
  std::printf("  baseline, panels off        %6.3f %% of one core\n", baseline);
  std::printf("  reference: taktor-cli play  %6.3f %% of one core\n", terminal);
  std::printf("  window's own while playing  %6.3f %% of one core   %s (goal < %.1f %%)\n",
              windowShare, windowShare < kGoalPercent ? "PASS" : "MISS", kGoalPercent);
  std::printf("  playing, channel panel shown %6.3f %% of one core\n", withPanel);
  std::printf("  window's own with the panel %6.3f %% of one core   %s (goal < %.1f %%)\n",
              panelShare, panelShare < kChannelPanelGoalPercent ? "PASS" : "MISS",
              kChannelPanelGoalPercent);
  std::printf("  ratio playing window / baseline  %.2f\n", baseline > 0 ? playing / baseline : 0.0);
  std::filesystem::remove_all(dir);
  return 0;
}
