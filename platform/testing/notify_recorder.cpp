// A notification target that records the posts it receives, from whatever thread they come.
#include "platform/testing/notify_recorder.h"

#include <algorithm>

#include "platform/notify.h"

namespace taktor::platform::testing {

NotifyRecorder::NotifyRecorder(uint16_t window) : window_(window) {
  // Only now that every member exists may posts arrive.
  registered_ = RegisterNotifyTarget(window_, &NotifyRecorder::Receive, this);
}

NotifyRecorder::~NotifyRecorder() {
  // A window that was taken belongs to its owner: unregistering it would cut that owner off.
  if (registered_) {
    UnregisterNotifyTarget(window_);
  }
}

void NotifyRecorder::Receive(void* user, uint32_t message, uint32_t wParam, uint32_t lParam) {
  auto* self = static_cast<NotifyRecorder*>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->posts_.push_back(Post{message, wParam, lParam});
}

std::vector<NotifyRecorder::Post> NotifyRecorder::Posts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return posts_;
}

size_t NotifyRecorder::Count(uint32_t wParam) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(posts_.begin(), posts_.end(), [wParam](const Post& p) {
    return p.message == WM_COMMAND && p.wParam == wParam;
  }));
}

void NotifyRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  posts_.clear();
}

}  // namespace taktor::platform::testing
