// Unregistering a notification target while another thread is inside a post to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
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
    if (!self->first.exchange(false)) {
      return;
    }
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
  while (PostNotify(kWindow, WM_COMMAND, 0x7F00, 0)) {
    std::this_thread::yield();
  }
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

// A target object that lives only while it is registered: posts racing with the unregistration
// must never reach it after it is gone (the address sanitizer sees any such touch).
struct ShortLivedTarget {
  static constexpr int kTouchesPerPost = 200;  // a post that stays a while inside its target
  std::atomic<int> touches{0};
  static void Receive(void* user, uint32_t, uint32_t, uint32_t) {
    auto* self = static_cast<ShortLivedTarget*>(user);
    for (int i = 0; i < kTouchesPerPost; ++i) {
      self->touches.fetch_add(1);
    }
  }
};

TEST(NotifyThreadsTest, NoPostReachesATargetAfterItsUnregistration) {
  constexpr uint16_t kRacedWindow = 0x5B5B;
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread poster([&] {
    while (!stop.load()) {
      if (PostNotify(kRacedWindow, WM_COMMAND, 0x7F00, 0)) {
        delivered.fetch_add(1);
      }
    }
  });
  int receivedInAll = 0;
  for (int round = 0; round < 2000; ++round) {
    auto target = std::make_unique<ShortLivedTarget>();
    ASSERT_TRUE(RegisterNotifyTarget(kRacedWindow, &ShortLivedTarget::Receive, target.get()));
    // Once the poster has found the target it keeps posting to it, so the unregistration below
    // most likely meets a post half-way through.
    while (target->touches.load() == 0) {
      std::this_thread::yield();
    }
    UnregisterNotifyTarget(kRacedWindow);
    receivedInAll += target->touches.load() / ShortLivedTarget::kTouchesPerPost;
  }
  stop.store(true);
  poster.join();
  EXPECT_EQ(receivedInAll, delivered.load()) << "every post reported delivered was received";
}

}  // namespace
}  // namespace taktor::platform
