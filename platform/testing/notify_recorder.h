// A notification target that keeps every post it receives.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace taktor::platform::testing {

class NotifyRecorder {
 public:
  struct Post {
    uint32_t message, wParam, lParam;
  };
  // Registers the window; a window that another target holds stays with that target, and this
  // recorder then receives nothing (see Registered).
  explicit NotifyRecorder(uint16_t window = 0x1234);
  // Unregisters the window when this recorder registered it.
  ~NotifyRecorder();
  NotifyRecorder(const NotifyRecorder&) = delete;
  NotifyRecorder& operator=(const NotifyRecorder&) = delete;

  uint16_t Window() const { return window_; }
  bool Registered() const { return registered_; }
  std::vector<Post> Posts() const;
  // Number of WM_COMMAND posts with this wParam.
  size_t Count(uint32_t wParam) const;
  void Clear();

 private:
  static void Receive(void* user, uint32_t message, uint32_t wParam, uint32_t lParam);
  uint16_t window_;
  bool registered_ = false;
  mutable std::mutex mutex_;
  std::vector<Post> posts_;
};

}  // namespace taktor::platform::testing
