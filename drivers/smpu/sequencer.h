// One unit's sequencer: takes words into its queue, plays them on its clock to its outputs,
// keeps the status, the report record and the monitor ring, and posts events to its owner.
//
// Threads: the control entries run on the client's thread, the pump on the driver's thread (or
// in a timer event in tests), the event queries on the engine's event thread. Control and pump
// meet on one mutex, which the pump only tries (a pump that finds it taken plays on the next
// millisecond); the queue, the status and the event bits are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "rdsmpu.h"
#include "unit_outputs.h"
#include "word_queue.h"

namespace rdsmpu {

// The owner's side of the open record.
struct Client {
  uint16_t eventWindow = 0;
  uint16_t eventMessage = 0;
  SmpuMonitorRing* monitor = nullptr;
  SmpuPullCallback pull = nullptr;
};

__extension__ typedef unsigned __int128 Fine;

class Sequencer {
 public:
  // Control (client's thread).
  void SetClient(const Client& client);
  void ClearClient();
  void SetClockCode(uint16_t code);
  void SetRelativeTempo(uint16_t relative);
  void SetOptions(uint16_t bits);
  void SetMonitor(bool on);
  void SetMonitorLine(int line, bool on);
  void SetReportInterval(uint8_t frames);
  void Standby();
  void Start();
  void Stop();
  void Suspend();

  // Any thread.
  int16_t Put(const uint16_t* words, int16_t count) { return queue_.Put(words, count); }
  uint16_t TakeEvents(uint16_t mask) { return events_.fetch_and(~mask) & mask; }
  int16_t Status() const { return status_.load(); }
  void Report(SmpuReportInfo* report);
  uint16_t Options() const { return options_.load(); }

  // The pump: plays what is due at `nowMs` and asks for more words.
  void Run(uint32_t nowMs);

 private:
  void Pull();    // asks the owner for words while the queue is less than half full
  bool Decode();  // one command from the queue; false when it is not complete or not due
  void TwoWordCommand(uint16_t first, uint16_t second);  // a channel message, tempo, measure, wait
  void StartExclusive(uint8_t pn);                       // F0 pn: an exclusive message follows
  bool ControlWord(uint16_t word);  // EA xx: reset brackets and the end; false at the end
  void Send(int output, const uint8_t* bytes, size_t n);
  void ChannelMessage(uint16_t first, uint16_t second);
  void ExclusiveWord(uint16_t word);
  void EndOfData();
  void ReleaseNotes();
  void Post(uint16_t bit);
  void Monitor(int line, uint16_t a, uint16_t b);
  // The time of `clocks` clocks at the tempo in force, in 2^-32 us.
  Fine ClocksTime(uint32_t clocks) const;
  // The clock reading (us) at which the word being played fell due.
  uint64_t DueClockUs() const;
  void ResetPlay();

  std::mutex mutex_;
  WordQueue queue_;
  UnitOutputs outputs_;
  Client client_;
  std::atomic<int16_t> status_{SMPU_SEQ_IDLE};
  std::atomic<uint16_t> events_{0};
  std::atomic<uint16_t> options_{0};
  uint16_t clockCode_ = 2;
  uint16_t relative_ = 16384;
  uint16_t tempoBase_ = 0;   // bb of the last tempo word; 0 = none yet
  uint16_t tempoParam_ = 0;  // tttt of the last tempo word
  bool monitorOn_ = false;
  uint64_t monitorLines_ = 0;
  uint32_t reportEveryMs_ = 100;

  // Play position (pump and control under the mutex). Times of words are exact to 2^-32 us,
  // so that nothing adds up over a long song.
  double playedUs_ = 0;    // time played since start, pauses not counted
  Fine dueFine_ = 0;       // when the next word is due, in 2^-32 us
  uint64_t originUs_ = 0;  // the clock reading at which playedUs_ was 0 (pauses left out)
  uint32_t lastNowMs_ = 0;
  uint32_t nextReportUs_ = 0;
  uint32_t nextSensingUs_ = 0;
  uint16_t measure_ = 0;
  bool inResetBracket_ = false;
  bool sawEnd1_ = false;
  // An exclusive message being gathered.
  bool inExclusive_ = false;
  int exclusiveOutput_ = 0;
  uint16_t exclusivePn_ = 0;
  uint32_t exclusiveLength_ = 0;
  uint8_t exclusive_[4096] = {};
  uint8_t sounding_[2][16][128] = {};

  // The report record, read by the event thread.
  std::mutex reportMutex_;
  SmpuReportInfo report_{};
};

}  // namespace rdsmpu
