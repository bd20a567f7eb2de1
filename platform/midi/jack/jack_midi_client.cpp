// One JACK client per server lifetime (a Connection). Its ports are registered once and kept:
// a closed session's port goes back to the pool, disconnected, and the process callback clears
// every registered port's buffer in every cycle, so no port is ever unregistered under it.
//
// Threads: the engine's timer thread queues its blocks into the port's queue (a MessageRing: one
// producer, one consumer, neither locks nor allocates), stamped with the time it handed them
// over; the process callback is the consumer, splits the blocks into messages and writes them.
// No delivery thread stands between them, so no thread's wake-up can make a message late.
//
// Nothing is dropped without being counted (midi_delivery.h). A port buffer of the server holds
// a fixed number of bytes a cycle: the messages of a block it cannot take are carried over, in
// order, to the start of the next cycle, and later blocks wait in the queue behind them. Only a
// message larger than an empty buffer, or a block the queue has no room for, is lost; each
// session's losses are logged when it closes.
// Opening and closing take the client's mutex. The shutdown callback only sets a flag and posts
// a semaphore, which a watcher thread of the connection waits on to log what happened. Every
// other call into the client takes the mutex and is not made once the server has gone. A
// connection whose server has gone is never called again, not even to close it: closing a
// client whose server has gone can wait for ever on a lock inside libjack, and every later open
// in the process with it. It is left behind.
#include "platform/midi/jack/jack_midi_client.h"

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi/device_settings.h"
#include "platform/midi/message_ring.h"
#include "platform/midi/midi_splitter.h"
#include "platform/midi_delivery.h"
#include "platform/midi_out.h"

#if defined(TAKTOR_HAVE_JACK)
#include <jack/jack.h>
#include <jack/midiport.h>
#endif

namespace taktor::platform {

#if defined(TAKTOR_HAVE_JACK)
namespace {

constexpr int kMaxPorts = 16;
constexpr size_t kQueueBytes = 64 * 1024;
// How long an open waits for its connection to carry events, and a close for its last messages
// to be written, at most: a server that hangs must not hold up a play or a stop for long.
constexpr uint32_t kCycleWaitMs = 1000;

void QuietJack(const char*) {}

void Sleep1Ms() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

enum SlotState : int { kIdle = 0, kActive = 1 };

// Messages a full port buffer did not take, each as its length (4 bytes) and its bytes: at most
// the rest of one block, which the queue's longest record bounds.
class Carry {
 public:
  explicit Carry(size_t maxBlock) : capacity_(3 * maxBlock + 64), bytes_(new uint8_t[capacity_]) {}
  bool Empty() const { return used_ == 0; }
  void Clear() { used_ = 0; }
  bool Push(const uint8_t* msg, size_t n) {
    if (capacity_ - used_ < n + sizeof(uint32_t)) {
      return false;
    }
    const auto length = static_cast<uint32_t>(n);
    std::memcpy(bytes_.get() + used_, &length, sizeof length);
    std::memcpy(bytes_.get() + used_ + sizeof length, msg, n);
    used_ += n + sizeof length;
    return true;
  }
  // Writes the carried messages at the cycle's first frame while the buffer takes them; keeps
  // the rest, in order.
  void WriteInto(void* buffer) {
    size_t at = 0;
    while (at < used_) {
      uint32_t length;
      std::memcpy(&length, bytes_.get() + at, sizeof length);
      if (jack_midi_max_event_size(buffer) < length ||
          jack_midi_event_write(buffer, 0, bytes_.get() + at + sizeof length, length) != 0) {
        break;
      }
      at += sizeof length + length;
    }
    std::memmove(bytes_.get(), bytes_.get() + at, used_ - at);
    used_ -= at;
  }

 private:
  size_t capacity_;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t used_ = 0;
};

// What one session could not deliver as asked; written by the process callback and the timer
// thread, read when it closes.
struct SlotCounts {
  std::atomic<uint64_t> deferred{0};
  std::atomic<uint64_t> tooLarge{0};
  std::atomic<uint64_t> queueFull{0};
  void Clear() {
    deferred.store(0);
    tooLarge.store(0);
    queueFull.store(0);
  }
};

struct PortSlot {
  std::atomic<jack_port_t*> port{nullptr};  // registered once, kept for the connection's life
  std::atomic<int> state{kIdle};
  std::atomic<bool> inProcess{false};  // the process callback works on the slot
  // Made with the port, before it is published.
  std::unique_ptr<MessageRing> queue;
  std::unique_ptr<MidiSplitter> splitter;  // the process callback's
  std::unique_ptr<Carry> carry;            // the process callback's
  SlotCounts counts;
  uint64_t overrunsAtOpen = 0;       // Connection::overruns_ then; under the mutex
  std::string name;                  // the device's name, for the log; under the mutex
  std::string target;                // the port it is connected to; under the mutex
  bool lostTold = false;             // the target's loss was said; under the mutex
  bool targetGone = false;           // and the target port was not there; the same
  uint32_t registrationsAtLoss = 0;  // Connection::registrations_ then; the same
};

// Where the process callback writes the messages of one block.
struct WriteTarget {
  PortSlot& slot;
  void* buffer;
  size_t capacity;  // the largest event the empty buffer takes
  jack_nframes_t offset = 0;
  bool carrying = false;  // the buffer is full: the rest of the block goes to the carry
};

// The cycle's own mapping between JACK's microseconds and frames (jack_get_cycle_times): the
// cycle starts at frame `start`, time `startUs`, and the next one at `nextUs`. A server that
// does not give the cycle's times leaves `client` to map times with jack_time_to_frames.
struct CycleTimes {
  jack_client_t* client = nullptr;
  jack_nframes_t start = 0;
  jack_time_t startUs = 0;
  jack_time_t nextUs = 0;
  jack_nframes_t frames = 0;

  // The frame at time `us`, as a distance in frames from the cycle's start (negative: before).
  int64_t FramesFromStart(jack_time_t us) const {
    const int64_t span = static_cast<int64_t>(nextUs - startUs);
    if (span <= 0) {
      return static_cast<int32_t>(jack_time_to_frames(client, us) - start);
    }
    const int64_t since = static_cast<int64_t>(us) - static_cast<int64_t>(startUs);
    const int64_t scaled = since * static_cast<int64_t>(frames);
    // Rounded to the nearest frame, towards minus infinity for times before the start as well.
    return (scaled >= 0 ? scaled + span / 2 : scaled - span / 2) / span;
  }
};

class Connection {
 public:
  explicit Connection(jack_client_t* client) : client_(client) {
    sem_init(&goneSignal_, 0, 0);
    sem_init(&graphSignal_, 0, 0);
  }

  // Sets the callbacks; the client is activated (and its process callback called every cycle)
  // only when a port is first opened: a process that only lists the ports is not woken by the
  // server's cycles.
  void Prepare() {
    jack_set_process_callback(client_, &Connection::Process, this);
    jack_on_shutdown(client_, &Connection::Shutdown, this);
    jack_set_port_registration_callback(client_, &Connection::PortRegistered, this);
    jack_set_port_connect_callback(client_, &Connection::PortConnected, this);
    jack_set_xrun_callback(client_, &Connection::Overran, this);
    std::thread([this] { WatchForTheEnd(); }).detach();
    std::thread([this] { WatchTargets(); }).detach();
  }
  void CloseClient() {
    if (!Gone()) {
      jack_client_close(client_);
    }
  }

  bool Gone() const { return gone_.load(std::memory_order_acquire); }
  // From any thread, the timer's and the shutdown callback's as well: sets a flag and posts a
  // semaphore (both safe in a signal handler).
  void MarkGone(const char* why) {
    if (gone_.exchange(true, std::memory_order_acq_rel)) {
      return;
    }
    why_.store(why, std::memory_order_release);
    sem_post(&goneSignal_);
  }
  std::vector<std::string> InputPorts() {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(mutex_);
    if (Gone()) {
      return names;
    }
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (ports == nullptr) {
      return names;
    }
    for (const char** p = ports; *p != nullptr; ++p) {
      names.emplace_back(*p);
    }
    jack_free(ports);
    return names;
  }

  // Whether each of `names` (full port names) is there and flagged physical.
  std::vector<bool> Physical(const std::vector<std::string>& names) {
    std::vector<bool> physical(names.size(), false);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names.size() && !Gone(); ++i) {
      jack_port_t* port = jack_port_by_name(client_, names[i].c_str());
      physical[i] = port != nullptr && (jack_port_flags(port) & JackPortIsPhysical) != 0;
    }
    return physical;
  }
  bool HasPort(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return !Gone() && jack_port_by_name(client_, name.c_str()) != nullptr;
  }

  // A slot with a registered port connected to `target`; -1 when none can be had.
  int OpenSlot(const std::string& target, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Gone()) {
      return -1;
    }
    if (!active_) {
      if (jack_activate(client_) != 0) {
        return -1;
      }
      active_ = true;
    }
    int slot = -1;
    for (int i = 0; i < kMaxPorts && slot < 0; ++i) {
      PortSlot& s = slots_[i];
      if (s.state.load() != kIdle) {
        continue;
      }
      if (s.port.load() == nullptr) {
        s.queue = std::make_unique<MessageRing>(kQueueBytes);
        s.splitter = std::make_unique<MidiSplitter>();
        s.carry = std::make_unique<Carry>(s.queue->MaxRecord());
        const std::string portName = "out-" + std::to_string(i + 1);
        jack_port_t* port = jack_port_register(client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                               JackPortIsOutput, 0);
        if (port == nullptr) {
          return -1;
        }
        s.port.store(port, std::memory_order_release);
      } else if (!s.queue->Empty()) {
        continue;  // what an earlier session left is still being dropped
      }
      slot = i;
    }
    if (slot < 0) {
      return -1;
    }
    PortSlot& s = slots_[slot];
    if (jack_connect(client_, jack_port_name(s.port.load()), target.c_str()) != 0) {
      return -1;
    }
    s.name = name;
    s.target = target;
    s.lostTold = s.targetGone = false;
    s.splitter->Reset();
    s.counts.Clear();
    s.overrunsAtOpen = overruns_.load();
    CountMidiDelivery(MidiDeliveryCount::kSession);
    s.state.store(kActive, std::memory_order_release);
    // The new connection carries events from the server's next cycle on; what is sent before
    // that (a play's reset messages) would be written to an unconnected port.
    WaitCycles(2);
    return slot;
  }

  // Writes what is still queued (bounded), then disconnects the port and returns it to the pool.
  void CloseSlot(int slot) {
    PortSlot& s = slots_[slot];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCycleWaitMs);
    while (!Gone() && !s.queue->Empty() && std::chrono::steady_clock::now() < end) {
      Sleep1Ms();
    }
    // The last messages are written one period after they were due, in the cycle after the one
    // that took them from the queue.
    WaitCycles(2);
    std::lock_guard<std::mutex> lock(mutex_);
    s.state.store(kIdle, std::memory_order_seq_cst);
    while (s.inProcess.load(std::memory_order_seq_cst) && !Gone()) {
      Sleep1Ms();
    }
    if (!Gone()) {
      jack_port_disconnect(client_, s.port.load());
    }
    LogLosses(s, overruns_.load() - s.overrunsAtOpen);
  }

  // The timer thread's: a block the queue had no room for.
  void CountQueueFull(int slot) {
    slots_[slot].counts.queueFull.fetch_add(1, std::memory_order_relaxed);
    CountMidiDelivery(MidiDeliveryCount::kQueueFull);
  }

  // Producer side of the slot's queue: a block with its time stamp in JACK's microseconds.
  bool Push(int slot, const uint8_t* bytes, uint32_t n, uint64_t jackUs) {
    return slots_[slot].queue->Push(bytes, n, jackUs);
  }
  size_t MaxBlock(int slot) const { return slots_[slot].queue->MaxRecord(); }

 private:
  // Returns once `cycles` process cycles have begun, or after kCycleWaitMs, or at once when the
  // server has gone.
  void WaitCycles(uint32_t cycles) const {
    const uint32_t start = cycles_.load(std::memory_order_acquire);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCycleWaitMs);
    while (!Gone() && cycles_.load(std::memory_order_acquire) - start < cycles &&
           std::chrono::steady_clock::now() < end) {
      Sleep1Ms();
    }
  }

  static void LogLosses(const PortSlot& s, uint64_t overruns) {
    const uint64_t tooLarge = s.counts.tooLarge.load();
    const uint64_t queueFull = s.counts.queueFull.load();
    const uint64_t deferred = s.counts.deferred.load();
    if (tooLarge + queueFull != 0) {
      Log(LogLevel::kError,
          "JACK port %s: %llu messages lost (larger than the server's port buffer), %llu blocks "
          "lost (the queue to the server was full)",
          s.name.c_str(), static_cast<unsigned long long>(tooLarge),
          static_cast<unsigned long long>(queueFull));
    }
    if (overruns != 0) {
      Log(LogLevel::kWarning,
          "JACK port %s: the server overran %llu times while it played; JACK drops the MIDI "
          "events of such a cycle",
          s.name.c_str(), static_cast<unsigned long long>(overruns));
    }
    if (deferred != 0) {
      Log(LogLevel::kWarning,
          "JACK port %s: %llu messages went out a period late (the port buffer "
          "was full)",
          s.name.c_str(), static_cast<unsigned long long>(deferred));
    }
  }

  // The connection's watcher: says once, on an ordinary thread, that the server went and which
  // ports hear nothing more.
  void WatchForTheEnd() {
    while (sem_wait(&goneSignal_) != 0) {
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (PortSlot& s : slots_) {
        if (s.state.load() == kActive) {
          Log(LogLevel::kError, "%s: %s hears nothing more", why_.load(), s.name.c_str());
        }
      }
    }
  }

  // The ports' watcher: after every change of the server's ports or connections, a session whose
  // target port has gone (or is no longer connected) is said once.
  void WatchTargets() {
    for (;;) {
      while (sem_wait(&graphSignal_) != 0) {
      }
      // The server tells of a change before its clients' view of the graph shows it: that view
      // is switched at the start of a cycle. Read before then, a connection just made looks
      // missing (and would be said to have gone) and one just undone looks present. Changes
      // told while this one is looked at post again.
      while (sem_trywait(&graphSignal_) == 0) {
      }
      WaitCycles(2);
      if (Gone()) {
        return;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      for (PortSlot& s : slots_) {
        if (s.state.load() != kActive || Gone()) {
          continue;
        }
        jack_port_t* own = s.port.load();
        const bool there = jack_port_by_name(client_, s.target.c_str()) != nullptr;
        if (s.lostTold) {
          // A port that had gone and is there again (its program started anew) is played to
          // again; one that was only disconnected is left as whoever disconnected it wanted. A
          // port's connections are undone before the port goes, so it may be seen disconnected
          // only, and then back at once: a port registered since the loss counts as its return.
          if (!there) {
            s.targetGone = true;
          } else if ((s.targetGone || registrations_.load() != s.registrationsAtLoss) &&
                     jack_port_connected_to(own, s.target.c_str()) == 0 &&
                     jack_connect(client_, jack_port_name(own), s.target.c_str()) == 0) {
            s.lostTold = s.targetGone = false;
            Log(LogLevel::kWarning, "JACK port %s is back; playing to it again", s.target.c_str());
          }
          continue;
        }
        if (there && jack_port_connected_to(own, s.target.c_str()) != 0) {
          continue;
        }
        s.lostTold = true;
        s.targetGone = !there;
        s.registrationsAtLoss = registrations_.load();
        // The device's name as listed, when it is not the port's own.
        const std::string listed = s.name == s.target ? "" : " (" + s.name + ")";
        Log(LogLevel::kWarning, "JACK port %s%s has gone; it stays silent from now on",
            s.target.c_str(), listed.c_str());
      }
    }
  }

  // Told on JACK's notification thread: only wake the watcher.
  static void PortRegistered(jack_port_id_t, int registered, void* self) {
    auto* c = static_cast<Connection*>(self);
    if (registered != 0) {
      c->registrations_.fetch_add(1);
    }
    sem_post(&c->graphSignal_);
  }
  static void PortConnected(jack_port_id_t, jack_port_id_t, int, void* self) {
    sem_post(&static_cast<Connection*>(self)->graphSignal_);
  }

  // Told on JACK's notification thread. Counted while a session is open.
  static int Overran(void* self) {
    auto* c = static_cast<Connection*>(self);
    for (const PortSlot& s : c->slots_) {
      if (s.state.load(std::memory_order_acquire) == kActive) {
        CountMidiDelivery(MidiDeliveryCount::kOverruns);
        c->overruns_.fetch_add(1, std::memory_order_relaxed);
        break;
      }
    }
    return 0;
  }

  static void Shutdown(void* self) {
    auto* c = static_cast<Connection*>(self);
    c->MarkGone("the JACK server stopped");
    sem_post(&c->graphSignal_);  // the ports' watcher ends
  }

  static int Process(jack_nframes_t frames, void* self) {
    auto* c = static_cast<Connection*>(self);
    c->cycles_.fetch_add(1, std::memory_order_release);
    c->CountMissedCycles(frames);
    CycleTimes cycle;
    float periodUs = 0;
    cycle.frames = frames;
    if (jack_get_cycle_times(c->client_, &cycle.start, &cycle.startUs, &cycle.nextUs, &periodUs) !=
        0) {
      cycle.client = c->client_;
      cycle.start = jack_last_frame_time(c->client_);
      cycle.startUs = cycle.nextUs = 0;
    }
    for (PortSlot& s : c->slots_) {
      jack_port_t* port = s.port.load(std::memory_order_acquire);
      if (port == nullptr) {
        continue;
      }
      void* buffer = jack_port_get_buffer(port, frames);
      if (buffer == nullptr) {
        continue;
      }
      jack_midi_clear_buffer(buffer);
      s.inProcess.store(true, std::memory_order_seq_cst);
      if (s.state.load(std::memory_order_seq_cst) == kActive) {
        c->WriteDue(s, buffer, cycle);
      } else {
        // A session closed past its bound left blocks behind: they are dropped.
        while (!s.queue->Empty()) {
          s.queue->Pop();
        }
        s.carry->Clear();
      }
      s.inProcess.store(false, std::memory_order_release);
    }
    return 0;
  }

  // A cycle whose first frame is not where the last one ended follows cycles this callback did
  // not run in.
  void CountMissedCycles(jack_nframes_t frames) {
    const jack_nframes_t start = jack_last_frame_time(client_);
    if (frames != 0 && lastEnd_.has && start != lastEnd_.frame) {
      const auto skipped = static_cast<jack_nframes_t>(start - lastEnd_.frame);
      if (skipped < 0x80000000u) {
        CountMidiDelivery(MidiDeliveryCount::kMissedCycles, skipped / frames);
      }
    }
    lastEnd_ = {true, start + frames};
  }

  static void WriteMessage(void* user, const uint8_t* msg, size_t n) {
    auto* target = static_cast<WriteTarget*>(user);
    PortSlot& s = target->slot;
    if (n > target->capacity) {
      s.counts.tooLarge.fetch_add(1, std::memory_order_relaxed);
      CountMidiDelivery(MidiDeliveryCount::kTooLarge);
      return;
    }
    if (!target->carrying) {
      if (jack_midi_max_event_size(target->buffer) >= n &&
          jack_midi_event_write(target->buffer, target->offset, msg, n) == 0) {
        return;
      }
      target->carrying = true;  // the buffer is full: this message and the block's rest wait
    }
    // The carry holds a block's worth and is empty when a block starts to be carried.
    if (!s.carry->Push(msg, n)) {
      s.counts.queueFull.fetch_add(1, std::memory_order_relaxed);
      CountMidiDelivery(MidiDeliveryCount::kQueueFull);
      return;
    }
    s.counts.deferred.fetch_add(1, std::memory_order_relaxed);
    CountMidiDelivery(MidiDeliveryCount::kDeferred);
  }

  // Writes what the last cycle carried over, then the queued blocks due in this cycle: each at
  // the frame of its time stamp plus one period; one that is late goes at the cycle's start. A
  // block the buffer cannot take whole is carried over from the message that did not fit.
  static void WriteDue(PortSlot& s, void* buffer, const CycleTimes& cycle) {
    WriteTarget target{s, buffer, jack_midi_max_event_size(buffer)};
    if (!s.carry->Empty()) {
      s.carry->WriteInto(buffer);
      if (!s.carry->Empty()) {
        return;  // the queue waits behind the carry
      }
    }
    MessageRing::Record r;
    while (!target.carrying && s.queue->Front(&r)) {
      const int64_t ahead =
          cycle.FramesFromStart(static_cast<jack_time_t>(r.stampUs)) + cycle.frames;
      if (ahead >= static_cast<int64_t>(cycle.frames)) {
        break;  // for a later cycle
      }
      if (ahead > static_cast<int64_t>(target.offset)) {
        target.offset = static_cast<jack_nframes_t>(ahead);
      }
      s.splitter->Split(r.first, r.firstLength, &Connection::WriteMessage, &target);
      if (r.secondLength > 0) {
        s.splitter->Split(r.second, r.secondLength, &Connection::WriteMessage, &target);
      }
      s.queue->Pop();
    }
  }

  jack_client_t* client_;
  std::atomic<bool> gone_{false};
  std::atomic<const char*> why_{""};
  sem_t goneSignal_;
  sem_t graphSignal_;                       // the server's ports or connections changed
  std::atomic<uint32_t> registrations_{0};  // ports registered on the server so far
  std::atomic<uint32_t> cycles_{0};
  std::atomic<uint64_t> overruns_{0};  // while a session was open
  bool active_ = false;                // jack_activate was called; under the mutex
  struct {
    bool has = false;
    jack_nframes_t frame = 0;
  } lastEnd_;  // the frame after the last cycle; the process callback's
  std::mutex mutex_;
  PortSlot slots_[kMaxPorts];
};

// The process's connection to the JACK server, made when first needed and made again after the
// server went away.
class JackMidiClient {
 public:
  static JackMidiClient& Instance() {
    static auto* client = new JackMidiClient;  // never destroyed: no JACK call at exit
    return *client;
  }

  std::shared_ptr<Connection> Current() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_ && !current_->Gone()) {
      return current_;
    }
    current_.reset();
    static const bool quiet = [] {
      jack_set_error_function(QuietJack);
      jack_set_info_function(QuietJack);
      return true;
    }();
    (void)quiet;
    const std::string name = MidiClientName();
    jack_status_t status;
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
      return nullptr;
    }
    auto connection = std::make_unique<Connection>(client);
    connection->Prepare();
    // Kept alive by the sessions and the process callback; see the file comment.
    current_ = std::shared_ptr<Connection>(connection.get(), [](Connection*) {});
    leftBehind_.push_back(connection.release());
    return current_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Connection> current_;
  std::vector<Connection*> leftBehind_;  // every connection made, so none is ever lost
};

// A session on one port of the connection. The engine's timer thread calls Queue; the handle
// layer closes the session by destroying it.
class JackSession : public OutputSession {
 public:
  JackSession(std::shared_ptr<Connection> connection, int slot)
      : connection_(std::move(connection)), slot_(slot) {}
  ~JackSession() override { connection_->CloseSlot(slot_); }

  void Send(const uint8_t* msg, size_t n) override {
    (void)Queue(msg, static_cast<uint32_t>(n), CurrentClock().NowUs());
  }

  bool QueuesBlocks() const override { return true; }
  bool Schedules() const override { return true; }

  uint16_t Queue(const uint8_t* bytes, uint32_t n, uint64_t stampUs) override {
    if (connection_->Gone()) {
      return MIDI_OK;  // the port hears nothing more
    }
    if (n > connection_->MaxBlock(slot_)) {
      return MMSYSERR_ERROR;
    }
    // The engine's clock and JACK's are both monotonic; their offset is taken anew for every
    // block, so that a difference in rate never adds up.
    const auto jackNow = static_cast<int64_t>(jack_get_time());
    const int64_t offset = jackNow - static_cast<int64_t>(CurrentClock().NowUs());
    if (connection_->Push(slot_, bytes, n, static_cast<uint64_t>(stampUs + offset))) {
      fullSinceUs_ = -1;
      return MIDI_OK;
    }
    // No room: the server takes nothing, and the sender's retries follow at once, well within
    // one cycle. The block is counted lost now; past the deadline the server is taken for gone.
    connection_->CountQueueFull(slot_);
    if (fullSinceUs_ < 0) {
      fullSinceUs_ = jackNow;
    }
    if (jackNow - fullSinceUs_ > int64_t{kJackSendDeadlineMs} * 1000) {
      connection_->MarkGone("the JACK server stopped taking messages");
    }
    return MIDI_OK;
  }

 private:
  std::shared_ptr<Connection> connection_;
  int slot_;
  int64_t fullSinceUs_ = -1;  // JACK time since which the queue has had no room; the timer's
};

class JackPortDevice : public OutputDevice {
 public:
  JackPortDevice(std::string portName, std::string displayName, DeviceKind kind)
      : portName_(std::move(portName)), name_(std::move(displayName)), kind_(kind) {}
  const std::string& Name() const override { return name_; }
  DeviceKind Kind() const override { return kind_; }

  uint16_t Open(std::unique_ptr<OutputSession>* session) override {
    try {
      std::shared_ptr<Connection> connection = JackMidiClient::Instance().Current();
      if (!connection) {
        return MMSYSERR_NODRIVER;
      }
      if (!connection->HasPort(portName_)) {
        return MMSYSERR_NODRIVER;  // the port has gone
      }
      const int slot = connection->OpenSlot(portName_, name_);
      if (slot < 0) {
        return connection->Gone() ? MMSYSERR_NODRIVER : MMSYSERR_ALLOCATED;
      }
      *session = std::make_unique<JackSession>(std::move(connection), slot);
      return MIDI_OK;
    } catch (const std::exception& e) {
      Log(LogLevel::kError, "JACK port %s: %s", name_.c_str(), e.what());
    }
    return MMSYSERR_NOMEM;
  }

 private:
  std::string portName_;
  std::string name_;
  DeviceKind kind_;
};

}  // namespace

bool JackServerJoined() {
  return JackMidiClient::Instance().Current() != nullptr;
}

std::vector<std::string> JackMidiPortNames() {
  std::shared_ptr<Connection> connection = JackMidiClient::Instance().Current();
  if (!connection) {
    return {};
  }
  return connection->InputPorts();
}

std::shared_ptr<OutputDevice> MakeJackPortDevice(const std::string& portName,
                                                 const std::string& displayName, DeviceKind kind) {
  return std::make_shared<JackPortDevice>(portName, displayName, kind);
}

std::vector<bool> JackPortsPhysical(const std::vector<std::string>& names) {
  std::shared_ptr<Connection> connection = JackMidiClient::Instance().Current();
  if (!connection) {
    return std::vector<bool>(names.size(), false);
  }
  return connection->Physical(names);
}

#else

bool JackServerJoined() {
  return false;
}

std::vector<std::string> JackMidiPortNames() {
  return {};
}

std::shared_ptr<OutputDevice> MakeJackPortDevice(const std::string&, const std::string&,
                                                 DeviceKind) {
  return nullptr;
}

std::vector<bool> JackPortsPhysical(const std::vector<std::string>& names) {
  return std::vector<bool>(names.size(), false);
}

#endif

}  // namespace taktor::platform
