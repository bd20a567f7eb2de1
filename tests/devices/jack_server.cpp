#include "tests/devices/jack_server.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace taktor::test {
namespace {
void Quiet(const char*) {}

// JACK's registry of servers holds only a few at once on a machine; test runs side by side (ctest
// -j, several checkouts) each start their own. A free slot of a small fixed set is taken with a
// lock file before a server starts, and waited for when all are taken, so that runs queue for a
// slot instead of failing to start a server. The lock ends with the process if it dies.
constexpr int kServerSlots = 4;

int TakeServerSlot(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (int i = 0; i < kServerSlots; ++i) {
      const std::string path = "/tmp/taktor-test-jack-slot-" + std::to_string(i);
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
      close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

bool Connects(const std::string& server) {
  // Probing before the server is up makes libjack complain; the complaints mean nothing here.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status;
  // The client's name names its socket on every server alike, so it is this process's own.
  const std::string name = "taktor-test-probe-" + std::to_string(getpid());
  // JackNoStartServer makes the open fail when no server is up instead of launching one, so
  // success means a server of this name is running.
  jack_client_t* client = jack_client_open(
      name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
      server.c_str());
  if (!client) return false;
  jack_client_close(client);
  return true;
}
}  // namespace

bool JackServer::Start(int timeoutMs) {
  Stop();
  if (access("/usr/bin/jackd", X_OK) != 0) {
    error_ = "jackd is not installed";
    return false;
  }
  slot_ = TakeServerSlot(10 * 60 * 1000);
  if (slot_ < 0) {
    error_ = "no JACK server slot came free";
    return false;
  }
  name_ = "taktor-test-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  pid_ = fork();
  if (pid_ < 0) {
    error_ = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    // Keep the test's output readable: the server's chatter goes nowhere.
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl("/usr/bin/jackd", "jackd", "--no-realtime", "--sync", "-n", name_.c_str(), "-d", "dummy",
          "-r", "48000", "-p", "256", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "jackd exited at start";
      return false;
    }
    if (Connects(name_)) {
      const std::string watcher = "taktor-test-xruns-" + std::to_string(getpid());
      jack_status_t opened;
      watcher_ = jack_client_open(watcher.c_str(),
                                  static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                  &opened, name_.c_str());
      if (watcher_ == nullptr ||
          jack_set_xrun_callback(watcher_, &JackServer::CountOverrun, this) != 0 ||
          jack_activate(watcher_) != 0) {
        error_ = "cannot watch the server";
        Stop();
        return false;
      }
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "jackd did not come up";
  Stop();
  return false;
}

int JackServer::CountOverrun(void* self) {
  static_cast<JackServer*>(self)->overruns_.fetch_add(1);
  return 0;
}

void JackServer::Kill() {
  // The watcher is left behind: a call into a client whose server has died may wait for it.
  watcher_ = nullptr;
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  killed_ = true;
}

void JackServer::Stop() {
  StopServer();
  if (slot_ >= 0) {
    close(slot_);
    slot_ = -1;
  }
}

void JackServer::StopServer() {
  if (killed_) {
    killed_ = false;
    if (Start()) Stop();
    return;
  }
  if (watcher_ != nullptr) {
    jack_client_close(watcher_);
    watcher_ = nullptr;
  }
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace taktor::test
