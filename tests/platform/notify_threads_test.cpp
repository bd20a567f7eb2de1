// Unregistering a notification target while another thread is inside a post to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/notify.h"

namespace taktor::platform {
namespace {

constexpr uint16_t kWindow = 0x5A5A;

// The first post blocks inside the target until the test releases it; later posts return.
struct BlockingTarget {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  std::atomic<bool> first{true};
  std::atomic<bool> unregistered{false};
  std::atomic<bool> unregisteredBeforePostEnded{false};

  static void Receive(void* user, uint32_t, uint32_t, uint32_t) {
    auto* self = static_cast<BlockingTarget*>(user);
    if (!self->first.exchange(false)) return;
    std::unique_lock<std::mutex> lock(self->mutex);
    self->entered = true;
    self->changed.notify_all();
    self->changed.wait(lock, [&] { return self->released; });
    self->unregisteredBeforePostEnded.store(self->unregistered.load());
  }
};

TEST(NotifyThreadsTest, UnregisterWaitsForTheRunningPost) {
  BlockingTarget target;
  ASSERT_TRUE(RegisterNotifyTarget(kWindow, &BlockingTarget::Receive, &target));
  std::thread poster([] { PostNotify(kWindow, WM_COMMAND, 0x7F00, 0); });
  {
    std::unique_lock<std::mutex> lock(target.mutex);
    ASSERT_TRUE(
        target.changed.wait_for(lock, std::chrono::seconds(20), [&] { return target.entered; }));
  }
  std::thread unregistering([&] {
    UnregisterNotifyTarget(kWindow);
    target.unregistered.store(true);
  });
  // Posts fail as soon as the unregistration has taken the handle away; only then is the
  // blocked post released, so that an unregistration that does not wait would be seen.
  while (PostNotify(kWindow, WM_COMMAND, 0x7F00, 0)) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> lock(target.mutex);
    target.released = true;
  }
  target.changed.notify_all();
  poster.join();
  unregistering.join();
  EXPECT_FALSE(target.unregisteredBeforePostEnded.load());
  EXPECT_TRUE(target.unregistered.load());
  EXPECT_FALSE(PostNotify(kWindow, WM_COMMAND, 0x7F00, 0));
}

}  // namespace
}  // namespace taktor::platform
