// The path the engine's timer thread takes through the device layer (PrepareHeader, LongMsg,
// UnprepareHeader) allocates nothing and never calls into the device itself. Allocations are
// counted by replacing the global operator new in this test program, per thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/handles/queued_output.h"
#include "platform/midi_out.h"
#include "tests/devices/device_test_env.h"
#include "tests/devices/logging_session.h"

namespace {

thread_local bool t_counting = false;
thread_local int t_allocations = 0;

void* CountedAllocation(std::size_t size) {
  if (t_counting) {
    ++t_allocations;
  }
  if (void* p = std::malloc(size ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}

// Counts the allocations the calling thread makes while it lives.
class AllocationCount {
 public:
  AllocationCount() {
    t_allocations = 0;
    t_counting = true;
  }
  ~AllocationCount() { t_counting = false; }
  int Count() const { return t_allocations; }
};

}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Blocks of the kinds the engine sends: notes with running status, a controller burst, a
// long exclusive, a message split over two blocks, a real-time byte.
const std::vector<Bytes>& EngineLikeBlocks() {
  static const std::vector<Bytes> blocks = [] {
    std::vector<Bytes> b = {{0x90, 0x3C, 0x40, 0x3E, 0x40, 0x40, 0x40},
                            {0xB0, 0x07, 0x64, 0x0A, 0x40, 0x5B, 0x28},
                            {0xC1},
                            {0x10, 0xFE},
                            {0x80, 0x3C, 0x00}};
    Bytes sysEx = {0xF0, 0x43, 0x10, 0x4C};
    sysEx.resize(1000, 0x11);
    sysEx.push_back(0xF7);
    b.push_back(sysEx);
    return b;
  }();
  return blocks;
}

TEST(TimerPath, QueuingAllocatesNothingAndLeavesSendingToTheDeliveryThread) {
  auto log = std::make_shared<test_env::SessionLog>();
  QueuedOutput output(std::make_unique<test_env::LoggingSession>(log));
  int allocations = 0;
  for (int round = 0; round < 50; ++round) {
    for (const Bytes& block : EngineLikeBlocks()) {
      AllocationCount count;
      ASSERT_EQ(output.Queue(block.data(), static_cast<uint32_t>(block.size()), 1), MIDI_OK);
      allocations += count.Count();
    }
  }
  EXPECT_EQ(allocations, 0);
  output.Close();
  const auto entries = log->Entries();
  ASSERT_GT(entries.size(), 1u);
  for (const auto& e : entries) {
    if (e.message.empty()) {
      continue;  // the session's close, which Close itself does
    }
    ASSERT_NE(e.thread, std::this_thread::get_id())
        << "the device was called on the queuing thread";
  }
}

// Through the system's handles to the MIDI Recorder, which appends to memory as it records:
// sent on the caller's thread, that append would show here. (The built-in synth is left out:
// its OpenMP worker threads are not instrumented for the thread sanitizer this test runs under.)
TEST(TimerPathSystem, LongMsgToTheRecorderAllocatesNothing) {
  const char* const name = "MIDI Recorder";
  test_env::TempConfig config("timer_path");
  ASSERT_TRUE(config.Set("MIDI Recorder", "File", config.Path("timer_path.mid")));
  MidiOutSystem& system = SystemMidiOut();
  int32_t id = -1;
  for (uint16_t i = 0, n = system.NumDevs(); i < n; ++i) {
    MidiOutCaps caps;
    if (system.GetDevCaps(i, &caps) == MIDI_OK && std::string(caps.productName) == name) {
      id = i;
    }
  }
  ASSERT_GE(id, 0) << name << " is not in the device list";
  uint16_t handle = 0;
  ASSERT_EQ(system.Open(&handle, id), MIDI_OK);

  int allocations = 0;
  int failures = 0;
  MidiHeader header;
  for (int round = 0; round < 20; ++round) {
    for (const Bytes& block : EngineLikeBlocks()) {
      AllocationCount count;
      header.data = block.data();
      header.length = static_cast<uint32_t>(block.size());
      failures += system.PrepareHeader(handle, &header) != MIDI_OK;
      failures += system.LongMsg(handle, &header) != MIDI_OK;
      failures += system.UnprepareHeader(handle, &header) != MIDI_OK;
      allocations += count.Count();
    }
  }
  EXPECT_EQ(system.Close(handle), MIDI_OK);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace taktor::platform
