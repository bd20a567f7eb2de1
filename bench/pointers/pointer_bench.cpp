// What checking the caller's pointers costs: a result written through process_vm_writev (which
// fails instead of faulting) beside a plain copy, and the whole of a property read
// (TaktorGetWord, TaktorGetLong) as the window makes it when it polls every 50 ms.
//
//   pointer_bench [calls]
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/caller_memory.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint16_t kClient = 0x0B07;

template <typename F>
double NanosecondsPerCall(long calls, F f) {
  const auto start = Clock::now();
  for (long i = 0; i < calls; ++i) f(i);
  const auto spent = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return spent / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 200000;
  taktor::platform::testing::ManualTime time;
  time.Install();
  taktor::platform::testing::RecordingMidiOut midi(time);
  midi.Install();
  if (TaktorOpen(kClient, 0) != 0) {
    std::fprintf(stderr, "pointer_bench: the engine did not open\n");
    return 1;
  }
  volatile uint32_t sink = 0;
  uint32_t target = 0;
  const double plain = NanosecondsPerCall(calls, [&](long i) {
    const auto v = static_cast<uint32_t>(i);
    std::memcpy(&target, &v, sizeof v);
    sink = sink + target;
  });
  const double checked = NanosecondsPerCall(calls, [&](long i) {
    const auto v = static_cast<uint32_t>(i);
    taktor::platform::CopyToCaller(&target, &v, sizeof v);
    sink = sink + target;
  });
  uint16_t word = 0;
  const double getWord = NanosecondsPerCall(calls, [&](long) {
    TaktorGetWord(kClient, PROP_INTERFACE_LEVEL, &word);
    sink = sink + word;
  });
  uint32_t value = 0;
  const double getLong = NanosecondsPerCall(calls, [&](long) {
    TaktorGetLong(kClient, PROP_OPTION_MASK, &value);
    sink = sink + value;
  });
  TaktorClose(kClient);
  // The window reads about a dozen properties every 50 ms: 240 reads a second.
  constexpr double kReadsPerSecond = 240;
  std::printf("4-byte result, plain copy:               %8.1f ns\n", plain);
  std::printf("4-byte result, process_vm_writev:        %8.1f ns\n", checked);
  std::printf("TaktorGetWord (check and write):         %8.1f ns\n", getWord);
  std::printf("TaktorGetLong (check and write):         %8.1f ns\n", getLong);
  std::printf("window polling, 240 reads/s:             %8.4f %% of one core\n",
              getLong * kReadsPerSecond / 1e9 * 100);
  return 0;
}
