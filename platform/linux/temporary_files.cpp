// The registry is a fixed array that the signal handler reads without locks: a slot's path is
// complete before its state says so, and the handler only calls unlink, which is safe there.
#include "platform/linux/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace taktor::platform {
namespace {

constexpr int kSlots = 64;
constexpr size_t kPathMax = 4096;
constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kRegistered = 2;

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathMax];
};

Slot g_slots[kSlots];

void RemoveRegistered(int signal) {
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kRegistered) {
      unlink(slot.path);
    }
  }
  // SA_RESETHAND put the default action back; the signal is blocked until this handler
  // returns, and then ends the process as it would have without the handler.
  raise(signal);
}

void InstallHandlers() {
  for (int signal : TerminatingSignals()) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) {
      continue;
    }
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveRegistered;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

const std::vector<int>& TerminatingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#if defined(SIGSTKFLT)
    list.push_back(SIGSTKFLT);
#endif
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
      list.push_back(s);
    }
    return list;
  }();
  return signals;
}

bool RemovesTemporaryFilesOn(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == RemoveRegistered;
}

int RegisterTemporaryFile(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (path.size() >= kPathMax) {
    return -1;
  }
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
      continue;
    }
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kRegistered, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterTemporaryFile(int slot) {
  if (slot < 0 || slot >= kSlots) {
    return;
  }
  g_slots[slot].state.store(kFree, std::memory_order_release);
}

}  // namespace taktor::platform
