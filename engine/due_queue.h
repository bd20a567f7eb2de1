// A min-queue of small ids, each held at most once, ordered by the step at which it falls due and
// then by id. The interpreter keeps its queued note-offs and its tracks in such queues, so that a
// step costs what falls due in it and not a walk over everything that waits. Fixed capacity,
// O(log n) for every change, no allocation: it runs on the timer thread.
#pragma once

#include <cstdint>

namespace taktor::engine {

template <int kCapacity>
class DueQueue {
  static_assert(kCapacity > 0 && kCapacity < 0xFFFF);

 public:
  // Empty; constant-initialised (the engine's state record is).
  constexpr DueQueue() = default;

  void Clear() {
    for (uint16_t& place : place_) {
      place = 0;
    }
    size_ = 0;
  }
  bool Empty() const { return size_ == 0; }
  int Size() const { return size_; }
  bool Holds(int id) const { return place_[id] != 0; }
  // The earliest entry: its due step and its id (the smallest id among those due then). Only
  // when not empty.
  uint64_t TopDue() const { return heap_[0] >> kIdBits; }
  int TopId() const { return static_cast<int>(heap_[0] & kIdMask); }

  // The step `id` is queued under; only when it is.
  uint64_t DueOf(int id) const { return heap_[place_[id] - 1] >> kIdBits; }

  // Queues `id` to fall due at `due` (below 2^48), or moves it there when it is queued.
  void Set(int id, uint64_t due) {
    const uint64_t key = due << kIdBits | static_cast<uint64_t>(id);
    int at = place_[id] - 1;
    if (at < 0) {
      at = size_++;
    } else if (key > heap_[at]) {
      heap_[at] = key;
      Down(at);
      return;
    }
    heap_[at] = key;
    Up(at);
  }

  void Remove(int id) {
    const int at = place_[id] - 1;
    if (at < 0) {
      return;
    }
    place_[id] = 0;
    const uint64_t last = heap_[--size_];
    if (at == size_) {
      return;
    }
    const uint64_t removed = heap_[at];
    heap_[at] = last;
    if (last < removed) {
      Up(at);
    } else {
      Down(at);
    }
  }

 private:
  static constexpr int kIdBits = 16;
  static constexpr uint64_t kIdMask = (uint64_t{1} << kIdBits) - 1;
  // Where an id's key is: its place in the heap plus one, 0 when the id is not queued.
  void Place(int at) { place_[heap_[at] & kIdMask] = static_cast<uint16_t>(at + 1); }

  void Up(int at) {
    const uint64_t key = heap_[at];
    while (at > 0) {
      const int parent = (at - 1) / 2;
      if (heap_[parent] < key) {
        break;
      }
      heap_[at] = heap_[parent];
      Place(at);
      at = parent;
    }
    heap_[at] = key;
    Place(at);
  }

  void Down(int at) {
    const uint64_t key = heap_[at];
    for (;;) {
      int child = 2 * at + 1;
      if (child >= size_) {
        break;
      }
      if (child + 1 < size_ && heap_[child + 1] < heap_[child]) {
        ++child;
      }
      if (key < heap_[child]) {
        break;
      }
      heap_[at] = heap_[child];
      Place(at);
      at = child;
    }
    heap_[at] = key;
    Place(at);
  }

  uint64_t heap_[kCapacity] = {};
  uint16_t place_[kCapacity] = {};
  int size_ = 0;
};

}  // namespace taktor::engine
