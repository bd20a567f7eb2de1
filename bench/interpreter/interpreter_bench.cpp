// Measures FillStep on the largest legal song (18 tracks of 0xFFFC bytes of dense notes and
// controllers) with a consumer that drains both rings after every call, and compares it with
// a plain copy of the same MIDI bytes in the same block sizes in the same process. It also
// counts the heap allocations made while FillStep runs, which must be none.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/sequencer/interpreter.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "tools/song_builder/song_builder.h"

namespace {

std::atomic<size_t> g_allocations{0};

void* CountedAllocation(size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every allocation of the process is counted; the interpreter's share is the difference
// across its calls. All forms of new and delete are replaced, so that they stay paired.
// The replacements below pair malloc with free on purpose; GCC 12 sees the inlined standard
// operators behind them at -O3 and wrongly reports a new/free mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  if (void* p = CountedAllocation(size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}

namespace {

using namespace taktor::engine;
using Clock = std::chrono::steady_clock;

constexpr int kEventsPerTrack = (kMaxTrackSize - kTrackHeaderSize) / 4 - 1;

taktor::test::SongBuilder DenseSong() {
  taktor::test::SongBuilder song;
  for (int t = 0; t < kTrackCount; ++t) {
    std::vector<taktor::test::Event> events;
    events.reserve(kEventsPerTrack);
    for (int i = 0; i < kEventsPerTrack; ++i) {
      const uint8_t step = i % 4 == 3 ? 1 : 0;
      if (i % 8 == 7) {
        events.push_back(taktor::test::ControlChange(11, static_cast<uint8_t>(i % 128), step));
      } else {
        events.push_back(taktor::test::Note(static_cast<uint8_t>(36 + (i * 7 + t) % 60), step,
                                            static_cast<uint8_t>(2 + i % 6), 100));
      }
    }
    song.Track(t).Channel(static_cast<uint8_t>(t < 16 ? t : 0x10 + t - 16)).Events(events);
  }
  return song;
}

// What the consumer saw of one pass.
struct Drained {
  size_t blocks = 0;
  size_t midiBytes = 0;
};

// Walks both rings as the timer service does and copies every block's MIDI bytes to `sink`.
void DrainRings(uint8_t* sink, Drained& drained) {
  for (int port = 0; port < 2; ++port) {
    OutputRing& ring = *g_engine.outputRing[port];
    uint16_t read = ring.read.load(std::memory_order_relaxed);
    const uint16_t write = ring.write.load(std::memory_order_acquire);
    while (read != write) {
      const uint8_t* record = ring.data + read;
      size_t size = 3;
      if (record[0] == REC_WRAP) {
        read = 0;
        continue;
      }
      if (record[0] == REC_MIDI_BLOCK) {
        const uint16_t n = ReadU16(record + 1);
        std::memcpy(sink, record + kBlockHeaderSize, n);
        drained.blocks += 1;
        drained.midiBytes += n;
        size = kBlockHeaderSize + n;
      }
      read = static_cast<uint16_t>((read + size) % kRingDataSize);
    }
    ring.read.store(read, std::memory_order_release);
  }
}

struct Pass {
  double seconds = 0;
  size_t calls = 0;
  size_t allocations = 0;
  Drained drained;
};

Pass InterpretOnce(uint8_t* sink) {
  PrepareSong();
  g_engine.noteOffStatus = 0x90;
  Pass pass;
  const Clock::time_point start = Clock::now();
  while (g_engine.workTrackMask.load(std::memory_order_relaxed) != 0) {
    const size_t before = g_allocations.load(std::memory_order_relaxed);
    FillStep();
    pass.allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++pass.calls;
    DrainRings(sink, pass.drained);
  }
  pass.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return pass;
}

// The same bytes in the same block sizes through a ring-sized buffer, nothing interpreted.
double CopyOnce(const Drained& drained, uint8_t* sink, const uint8_t* ring) {
  const size_t blockSize = drained.blocks == 0 ? 0 : drained.midiBytes / drained.blocks;
  size_t offset = 0;
  const Clock::time_point start = Clock::now();
  for (size_t b = 0; b < drained.blocks; ++b) {
    if (offset + blockSize > kRingDataSize) {
      offset = 0;
    }
    std::memcpy(sink, ring + offset, blockSize);
    offset += blockSize + kBlockHeaderSize;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Keep the copies observable.
  volatile uint8_t keep = sink[blockSize / 2];
  (void)keep;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  auto rings = std::make_unique<OutputRing[]>(2);
  auto blocks = std::make_unique<StagingBuffer[]>(2);
  for (int port = 0; port < 2; ++port) {
    g_engine.outputRing[port] = &rings[port];
    g_engine.stagingBuffer[port] = &blocks[port];
  }
  const std::string path = DenseSong().WriteTemp("interpreter-bench");
  if (int16_t code = LoadSong(path.c_str()); code != 0) {
    std::fprintf(stderr, "the benchmark song did not load: %d\n", code);
    return 1;
  }
  std::vector<uint8_t> sink(kBlockDataSize);
  std::vector<uint8_t> source(kRingDataSize, 0x40);

  Pass best;
  double bestCopy = 0;
  for (int r = 0; r < repetitions; ++r) {
    const Pass pass = InterpretOnce(sink.data());
    if (r == 0 || pass.seconds < best.seconds) {
      best = pass;
    }
    const double copy = CopyOnce(pass.drained, sink.data(), source.data());
    if (r == 0 || copy < bestCopy) {
      bestCopy = copy;
    }
  }
  const double events = static_cast<double>(kEventsPerTrack) * kTrackCount;
  std::printf("song: %d tracks x %d events, %zu FillStep calls, %zu blocks, %zu MIDI bytes\n",
              kTrackCount, kEventsPerTrack, best.calls, best.drained.blocks,
              best.drained.midiBytes);
  std::printf("interpreter: %.3f ms, %.1f M events/s, %.0f ns per FillStep\n", best.seconds * 1e3,
              events / best.seconds / 1e6, best.seconds * 1e9 / static_cast<double>(best.calls));
  std::printf("heap allocations inside FillStep: %zu\n", best.allocations);
  std::printf("plain copy of the same bytes: %.3f ms\n", bestCopy * 1e3);
  std::printf("ratio interpreter / copy: %.1f\n", bestCopy > 0 ? best.seconds / bestCopy : 0.0);
  ReleaseSong();
  return 0;
}
