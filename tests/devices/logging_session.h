// A device session for tests of the handle layer: it logs every message it is sent, with the
// stamp and the sending thread, and logs its own close. A gate can hold the sender inside Send
// until the test opens it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi/output_device.h"

namespace taktor::platform::test_env {

struct SessionLog {
  struct Entry {
    std::vector<uint8_t> message;  // empty for the close
    uint64_t stampUs;
    std::thread::id thread;
  };

  std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
  }
  // Lets every Send through from now on.
  void OpenGate() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      gateOpen = true;
    }
    changed.notify_all();
  }
  // Waits until `n` Send calls have begun (a sender may be held at the gate).
  void AwaitSends(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return sendsBegun >= n; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Entry> entries;
  size_t sendsBegun = 0;
  bool gateOpen = true;
  uint32_t batchMs = 0;  // the session's BatchMs
};

class LoggingSession : public OutputSession {
 public:
  explicit LoggingSession(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
  ~LoggingSession() override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->entries.push_back({{}, 0, std::this_thread::get_id()});
  }
  void Send(const uint8_t* msg, size_t n) override { SendAt(msg, n, 0); }
  uint32_t BatchMs() const override { return log_->batchMs; }
  void SendAt(const uint8_t* msg, size_t n, uint64_t stampUs) override {
    std::unique_lock<std::mutex> lock(log_->mutex);
    ++log_->sendsBegun;
    log_->changed.notify_all();
    log_->changed.wait(lock, [&] { return log_->gateOpen; });
    log_->entries.push_back({{msg, msg + n}, stampUs, std::this_thread::get_id()});
  }

 private:
  std::shared_ptr<SessionLog> log_;
};

}  // namespace taktor::platform::test_env
