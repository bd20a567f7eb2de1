/*
 * Decouples the thread that hands over MIDI blocks from the one that sends them. Queue pushes a
 * block and Deliver takes it out, splits it and passes the messages on under the block's stamp.
 * Close sets a deadline and a stop flag, then waits for Deliver to return before it lets go of the
 * session.
 */
#include "platform/midi/handles/queued_output.h"

#include <chrono>

#include "platform/midi_out.h"
#include "platform/thread_priority.h"

namespace taktor::platform {
namespace {

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// batchMs_ is read through session_, as the parameter has been moved from by then. thread_ is
// declared last, so all that Deliver uses is built before it starts.
QueuedOutput::QueuedOutput(std::unique_ptr<OutputSession> session, size_t ringBytes)
    : session_(std::move(session)),
      ring_(ringBytes),
      batchMs_(session_->BatchMs()),
      thread_([this] { Deliver(); }) {}

QueuedOutput::~QueuedOutput() {
  Close();
}

uint16_t QueuedOutput::Queue(const uint8_t* bytes, uint32_t n, uint64_t stampUs) {
  if (n > ring_.MaxRecord()) {
    return MMSYSERR_ERROR;
  }
  if (!ring_.Push(bytes, n, stampUs)) {
    return MIDIERR_NOTREADY;
  }
  // With a batch time, blocks gather without a wake-up until the ring is more than half full: at a
  // capacity of 65536, above 32768 bytes used.
  if (batchMs_ == 0 || ring_.Used() > ring_.Capacity() / 2) {
    signal_.Notify();
  }
  return MIDI_OK;
}

void QueuedOutput::Close() {
  if (!thread_.joinable()) {
    return;
  }
  // Stored ahead of the release store to stop_: whoever sees stop_ set also sees this deadline,
  // not the initial 0, which would count as long past and drop the queue.
  drainDeadlineNs_.store(SteadyNowNs() + int64_t{kDrainBoundMs} * 1000000,
                         std::memory_order_relaxed);
  stop_.store(true, std::memory_order_release);
  // The delivery thread may be asleep with nothing queued: it has to see stop_.
  signal_.Notify();
  thread_.join();
  session_.reset();
}

bool QueuedOutput::PastDrainBound() const {
  return stop_.load(std::memory_order_acquire) &&
         SteadyNowNs() > drainDeadlineNs_.load(std::memory_order_relaxed);
}

bool QueuedOutput::DeliverQueued() {
  auto emit = [](void* user, const uint8_t* msg, size_t len) {
    auto* self = static_cast<QueuedOutput*>(user);
    self->session_->SendAt(msg, len, self->stampUs_);
  };
  MessageRing::Record record;
  while (ring_.Front(&record)) {
    // Checked between records, so a record once begun is sent whole.
    if (PastDrainBound()) {
      return false;
    }
    stampUs_ = record.stampUs;
    splitter_.Split(record.first, record.firstLength, emit, this);
    if (record.secondLength > 0) {
      splitter_.Split(record.second, record.secondLength, emit, this);
    }
    ring_.Pop();
  }
  return true;
}

void QueuedOutput::Deliver() {
  TryRealtimePriority(kDeliveryPriorityLevel);
  for (;;) {
    if (!DeliverQueued()) {
      return;
    }
    if (stop_.load(std::memory_order_acquire)) {
      // Close queues nothing more; a last look takes what came before stop_ was set.
      if (ring_.Empty()) {
        return;
      }
      continue;
    }
    // The key is taken before the second look at the ring and stop_, so that a notification
    // arriving between that look and the sleep is not missed.
    const uint32_t key = signal_.PrepareWait();
    if (!ring_.Empty() || stop_.load(std::memory_order_acquire)) {
      signal_.CancelWait();
      continue;
    }
    signal_.Wait(key, batchMs_);
  }
}

}  // namespace taktor::platform
