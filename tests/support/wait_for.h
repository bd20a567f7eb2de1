// Waits for a condition that another thread or process makes true, polling every 10 ms. The
// bound only keeps a broken run from hanging; no test measures time with it.
#pragma once

#include <chrono>
#include <thread>

namespace taktor::test {

template <typename Done>
bool WaitFor(Done done, int boundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace taktor::test
