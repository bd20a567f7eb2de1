#include "tests/processes/jack_server.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace taktor::test {
namespace {
void Quiet(const char*) {}

bool Connects(const std::string& server) {
  // Probing before the server is up makes libjack complain; the complaints mean nothing here.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status;
  // The client's name names its socket on every server alike, so it is this process's own.
  const std::string name = "taktor-test-probe-" + std::to_string(getpid());
  jack_client_t* client = jack_client_open(
      name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
      server.c_str());
  if (!client) {
    return false;
  }
  jack_client_close(client);
  return true;
}

// JACK's registry holds eight servers; other programs' servers (and test runs of checkouts that
// name theirs otherwise) need room too.
constexpr int kSlots = 4;
// How long a test waits for a slot that test runs side by side (ctest -j, several checkouts on
// one machine) hold.
constexpr auto kSlotWait = std::chrono::minutes(10);

std::string SlotName(int slot) {
  return "taktor-jack-" + std::to_string(slot);
}
}  // namespace

JackServer::~JackServer() {
  Stop();
  if (slotLock_ >= 0) {
    close(slotLock_);
  }
}

bool JackServer::TakeSlot() {
  const auto deadline = std::chrono::steady_clock::now() + kSlotWait;
  do {
    for (int slot = 0; slot < kSlots; ++slot) {
      const std::string lock = "/tmp/taktor-test-jack-slot-" + std::to_string(slot);
      const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) {
        continue;
      }
      // A server of the name that runs without the lock is one a test left running.
      if (flock(fd, LOCK_EX | LOCK_NB) == 0 && !Connects(SlotName(slot))) {
        slotLock_ = fd;
        name_ = SlotName(slot);
        return true;
      }
      close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool JackServer::Start(int timeoutMs) {
  Stop();
  if (access("/usr/bin/jackd", X_OK) != 0) {
    error_ = "jackd is not installed";
    return false;
  }
  if (slotLock_ < 0 && !TakeSlot()) {
    error_ = "no JACK server slot came free";
    return false;
  }
  RemoveLeftovers();  // of a test that held the slot and crashed
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // A server that exits at once found JACK's registry full (servers of other programs, or of
  // tests that run meanwhile): it is started again until one of them ends, within the bound.
  for (;;) {
    const Started started = Spawn(deadline);
    if (started == Started::kUp) {
      break;
    }
    if (started == Started::kNotInTime || std::chrono::steady_clock::now() >= deadline) {
      error_ = started == Started::kNotInTime
                   ? "jackd did not come up"
                   : "jackd exited at start (JACK's registry of servers stayed full)";
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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

JackServer::Started JackServer::Spawn(std::chrono::steady_clock::time_point deadline) {
  pid_ = fork();
  if (pid_ < 0) {
    pid_ = -1;
    return Started::kExited;
  }
  if (pid_ == 0) {
    // A test that is killed (a crash, a time limit) takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) {
      _exit(127);
    }
    // Keep the test's output readable: the server's chatter goes nowhere.
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl("/usr/bin/jackd", "jackd", "--no-realtime", "--sync", "-n", name_.c_str(), "-d", "dummy",
          "-r", "48000", "-p", "256", static_cast<char*>(nullptr));
    _exit(127);
  }
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return Started::kExited;
    }
    if (Connects(name_)) {
      return Started::kUp;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Started::kNotInTime;
}

int JackServer::CountOverrun(void* self) {
  static_cast<JackServer*>(self)->overruns_.fetch_add(1);
  return 0;
}

void JackServer::Kill() {
  // The watcher is left behind: a call into a client whose server has died may wait for it.
  watcher_ = nullptr;
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  killed_ = true;
}

void JackServer::Stop() {
  if (killed_) {
    killed_ = false;
    if (Start()) {
      Stop();
    }
    return;
  }
  if (watcher_ != nullptr) {
    jack_client_close(watcher_);
    watcher_ = nullptr;
  }
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  RemoveLeftovers();
}

void JackServer::RemoveLeftovers() const {
  // A semaphore for each client the server had when it ended ("jack_sem.UID_SERVER_CLIENT"),
  // and what a server that was killed could not remove ("jack_SERVER_..."); the slot is held, so
  // no running server's entries match.
  const std::string mark = "_" + name_ + "_";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("jack", 0) == 0 && file.find(mark) != std::string::npos) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace taktor::test
