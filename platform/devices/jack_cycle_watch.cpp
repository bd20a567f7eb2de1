/*
 * Lets a thread sleep until the JACK server has run some cycles: the process callback bumps an
 * atomic counter, which the waiter polls every millisecond.
 */
#include "platform/devices/jack_cycle_watch.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#if defined(TAKTOR_HAVE_JACK)
#include <jack/jack.h>
#endif

namespace taktor::platform {

JackCycleWatch::~JackCycleWatch() {
#if defined(TAKTOR_HAVE_JACK)
  // Closing ends the callbacks before the counter they write to is destroyed.
  if (client_ != nullptr) jack_client_close(client_);
#endif
}

bool JackCycleWatch::Open() {
#if defined(TAKTOR_HAVE_JACK)
  if (client_ != nullptr) return true;
  // A client's name also names its socket, whatever the server: one of this process's own.
  const std::string name = "taktor-watch-" + std::to_string(getpid());
  jack_status_t status;
  client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (client_ == nullptr) return false;
  // The callback has to be set before activation, as JACK refuses it on an active client.
  if (jack_set_process_callback(client_, &JackCycleWatch::Process, this) != 0 ||
      jack_activate(client_) != 0) {
    jack_client_close(client_);
    client_ = nullptr;
    return false;
  }
  return true;
#else
  return false;
#endif
}

int JackCycleWatch::Process(uint32_t, void* self) {
  static_cast<JackCycleWatch*>(self)->cycles_.fetch_add(1, std::memory_order_release);
  return 0;
}

void JackCycleWatch::WaitCycles(uint32_t cycles, uint32_t boundMs) const {
  // Without a client nothing counts, so waiting would only use up the whole bound.
  if (client_ == nullptr) return;
  const uint32_t start = cycles_.load(std::memory_order_acquire);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  // Unsigned subtraction survives the counter's wrap: from 4294967295 to 1 is 2 cycles.
  while (cycles_.load(std::memory_order_acquire) - start < cycles &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace taktor::platform
