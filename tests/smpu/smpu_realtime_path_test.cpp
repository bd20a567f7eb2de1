// What the timer thread and the driver's callback do on the S-MPU path allocates nothing and
// takes no lock: both are counted on the calling thread (operator new and pthread_mutex_lock are
// replaced in this test program) while the callbacks refill the word ring of a dense song.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "engine/smpu/smpu_path.h"
#include "engine/song/control_file.h"
#include "tests/smpu/smpu_fixture.h"
#include "tests/support/data_set.h"

namespace {

thread_local bool t_counting = false;
thread_local int t_allocations = 0;
thread_local int t_locks = 0;

void* CountedAllocation(std::size_t size) {
  if (t_counting) {
    ++t_allocations;
  }
  if (void* p = std::malloc(size ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocation(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_counting) {
    ++t_allocations;
  }
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (t_counting) {
    ++t_allocations;
  }
  return std::malloc(size ? size : 1);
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

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  using Lock = int (*)(pthread_mutex_t*);
  static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (t_counting) {
    ++t_locks;
  }
  return real(mutex);
}

namespace taktor::test {
namespace {

using SmpuRealtimePathTest = SmpuEngineTest;

TEST_F(SmpuRealtimePathTest, TimerAndCallbackNeitherAllocateNorLock) {
  {
    // The counters see what they count.
    std::mutex probe;
    t_allocations = t_locks = 0;
    t_counting = true;
    auto* p = new int(1);
    probe.lock();
    t_counting = false;
    probe.unlock();
    delete p;
    ASSERT_EQ(t_allocations, 1);
    ASSERT_EQ(t_locks, 1);
  }
  SongBuilder song;
  song.Timebase(240).Tempo(240);
  std::vector<Event> events;
  for (int i = 0; i < 3000; ++i) {
    if (i % 200 == 0) {
      events.push_back(Cmd(0x98, 0, 0x41, 0x10));
      for (int k = 0; k < 30; ++k) {
        events.push_back(Cmd(0xF7, 0, 0x01, 0x02));
      }
    }
    events.push_back(Note(static_cast<uint8_t>(40 + i % 30), 1, 3, 90));
  }
  song.Track(0).Events(events);
  song.Track(1).Channel(0x11).Events({Tempo(90, 10, 2), ControlChange(7, 100, 50)});
  // A CM6 set-up, larger than the word ring, streams out through the same calls first.
  const std::string folder = MakeTempFolder(Name());
  ControlFileBuilder(ControlKind::kCm6).WriteIn(folder, "LA.CM6");
  song.Cm6File("LA.CM6");
  ASSERT_EQ(TaktorLoad(kSmpuClient, WriteFileAt(folder + "/song.rcp", song.Build()).c_str()), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  int calls = 0;
  for (int round = 0; round < 1000 && TaktorStatus(kSmpuClient) == PLAY_RUNNING; ++round) {
    time_.Advance(7);  // the driver takes words (its own work is not counted)
    t_allocations = t_locks = 0;
    t_counting = true;
    TAKTORSMPUTIMERSERV(0, nullptr);
    RSSCALLBACKMAN();
    t_counting = false;
    ASSERT_EQ(t_allocations, 0) << "round " << round;
    ASSERT_EQ(t_locks, 0) << "round " << round;
    ++calls;
  }
  EXPECT_GT(calls, 300);
  // The ring was refilled by these calls: the song is written out by now.
  EXPECT_EQ(engine::g_engine.workTrackMask.load(), 0u);
  size_t dataSets = 0;
  for (const auto& m : midi_.Messages()) {
    dataSets += IsDataSet(m.bytes) ? 1 : 0;
  }
  EXPECT_EQ(dataSets, engine::LoadedControlMessages().messages.size());
  EXPECT_GT(dataSets, 0u);
}

}  // namespace
}  // namespace taktor::test
