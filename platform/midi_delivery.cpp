/*
 * Keeps process-wide counters that delivering threads raise atomically and a reader takes and
 * clears.
 */
#include "platform/midi_delivery.h"

#include <atomic>

namespace taktor::platform {
namespace {

// Must match the number of MidiDeliveryCount values, which index the array unchecked.
constexpr int kCounts = 6;
std::atomic<uint64_t> g_counts[kCounts];

}  // namespace

void CountMidiDelivery(MidiDeliveryCount what, uint64_t n) {
  g_counts[static_cast<int>(what)].fetch_add(n, std::memory_order_relaxed);
}

MidiDelivery TakeMidiDelivery() {
  const auto take = [](MidiDeliveryCount what) {
    // Reads and clears in one step, so an addition made meanwhile counts in this take or the next.
    return g_counts[static_cast<int>(what)].exchange(0, std::memory_order_relaxed);
  };
  MidiDelivery d;
  d.sessions = take(MidiDeliveryCount::kSession);
  d.deferred = take(MidiDeliveryCount::kDeferred);
  d.tooLarge = take(MidiDeliveryCount::kTooLarge);
  d.queueFull = take(MidiDeliveryCount::kQueueFull);
  d.missedCycles = take(MidiDeliveryCount::kMissedCycles);
  d.overruns = take(MidiDeliveryCount::kOverruns);
  return d;
}

}  // namespace taktor::platform
