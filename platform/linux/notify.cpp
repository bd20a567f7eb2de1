// The registry of notification targets: a fixed table of atomics. A post looks its target up,
// announces itself in the target's count of running posts and calls the target's function; an
// unregistration clears the handle and then waits until that count falls to zero.
#include "platform/notify.h"

#include <atomic>
#include <mutex>

#include "platform/clock.h"

namespace taktor::platform {
namespace {

constexpr int kMaxTargets = 32;

struct Target {
  std::atomic<uint16_t> window{0};  // 0: free
  std::atomic<NotifyFunction> function{nullptr};
  std::atomic<void*> user{nullptr};
  std::atomic<int> runningPosts{0};
};

Target g_targets[kMaxTargets];
// Serialises registrations and unregistrations only; posts never take it.
std::mutex g_registryMutex;

Target* FindTarget(uint16_t window) {
  for (Target& target : g_targets) {
    if (target.window.load() == window) {
      return &target;
    }
  }
  return nullptr;
}

}  // namespace

bool RegisterNotifyTarget(uint16_t window, NotifyFunction function, void* user) {
  if (window == 0 || function == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (FindTarget(window) != nullptr) {
    return false;
  }
  for (Target& target : g_targets) {
    // A free slot may still be passed by a post that looked at it before it was freed; that post
    // sees a different handle and calls nothing.
    if (target.window.load() == 0 && target.runningPosts.load() == 0) {
      target.function.store(function);
      target.user.store(user);
      target.window.store(window);
      return true;
    }
  }
  return false;
}

void UnregisterNotifyTarget(uint16_t window) {
  if (window == 0) {
    return;
  }
  std::lock_guard<std::mutex> lock(g_registryMutex);
  Target* target = FindTarget(window);
  if (target == nullptr) {
    return;
  }
  target->window.store(0);
  // The real clock even under a manual one: the post runs on another thread. Sequentially
  // consistent with the post's increment-then-check: either the post sees the
  // cleared handle, or this loop sees its count.
  while (target->runningPosts.load() != 0) {
    SystemClock().SleepMs(1);
  }
  target->function.store(nullptr);
  target->user.store(nullptr);
}

bool PostNotify(uint16_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
  if (window == 0) {
    return false;
  }
  for (Target& target : g_targets) {
    if (target.window.load() != window) {
      continue;
    }
    target.runningPosts.fetch_add(1);
    bool delivered = false;
    if (target.window.load() == window) {
      NotifyFunction function = target.function.load();
      if (function != nullptr) {
        function(target.user.load(), message, wParam, lParam);
        delivered = true;
      }
    }
    target.runningPosts.fetch_sub(1);
    return delivered;
  }
  return false;
}

}  // namespace taktor::platform
