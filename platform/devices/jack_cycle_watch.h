// Counts the process cycles of the JACK server this process talks to, through a JACK client of
// its own that does nothing else. A JACK MIDI output queues what it is given and writes it to
// its port in the server's next cycle; closing the output before that cycle has run loses the
// queue. Waiting for two cycles after the last message makes sure it has gone.
#pragma once

#include <atomic>
#include <cstdint>

struct _jack_client;

namespace taktor::platform {

class JackCycleWatch {
 public:
  JackCycleWatch() = default;
  ~JackCycleWatch();
  JackCycleWatch(const JackCycleWatch&) = delete;
  JackCycleWatch& operator=(const JackCycleWatch&) = delete;

  // Joins the server (never starts one); false when it does not answer.
  bool Open();
  // Returns once `cycles` cycles have begun after the call, or after `boundMs` when the server
  // has stopped running them (it went away, or it is stalled).
  void WaitCycles(uint32_t cycles, uint32_t boundMs) const;

 private:
  static int Process(uint32_t frames, void* self);

  ::_jack_client* client_ = nullptr;
  std::atomic<uint32_t> cycles_{0};
};

}  // namespace taktor::platform
