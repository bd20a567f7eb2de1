// The sequencer of one unit.
#include "sequencer.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/notify.h"

namespace rdsmpu {
namespace {

// Clock code c counts 2,880,000 / K(c) clocks a quarter note.
constexpr uint32_t kClockBase[] = {60000, 30000, 15000, 12000, 3000, 1500};
// Active sensing spacing: 270,000 us is the 270 ms of SMPU_OPT_ACTIVE_SENSING.
constexpr uint32_t kSensingEveryUs = 270000;
// Bounds one pass of Run, which holds the mutex. Commands left over keep their due time and play
// on the next pass.
constexpr uint32_t kMaxCommandsPerRun = 20000;

// Codes above 5 count as 5, so the table is never read past its end. Code 2 gives 2,880,000 /
// 15,000 = 192 clocks a quarter note, code 5 gives 1,920.
uint32_t ClocksPerQuarter(uint16_t code) {
  return 2880000u / kClockBase[std::min<uint16_t>(code, 5)];
}

// The commands whose parameter is a second word: channel messages, tempo, measure and the wait
// in units of 76.8 us.
bool TakesTwoWords(uint8_t high) {
  // The high byte of a channel message carries only the kind, with output and channel in the low
  // byte, so its low nibble must be 0. This keeps E1, E3, E4 and E8 out of the range test.
  const bool channelMessage = high >= 0x80 && high <= 0xE0 && (high & 0x0F) == 0;
  return channelMessage || high == 0xE1 || high == 0xE3 || high == 0xE4;
}

}  // namespace

void Sequencer::SetClient(const Client& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  client_ = client;
  relative_ = 16384;
}

// The order matters: the note-offs need open outputs, and the all-notes-off messages are sent only
// while the status is not yet idle. Taking the mutex also waits for a pass of the pump to finish,
// so the old owner's callback is not called after this returns.
void Sequencer::ClearClient() {
  std::lock_guard<std::mutex> lock(mutex_);
  ReleaseNotes();
  client_ = Client{};
  relative_ = 16384;
  status_.store(SMPU_SEQ_IDLE);
  queue_.Clear();
  outputs_.Close();
}

// The code sets the length of a wait only until the first tempo word, since ClocksTime then works
// from the tempo word alone. The clamp also keeps Run's direct index into kClockBase in range.
void Sequencer::SetClockCode(uint16_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  clockCode_ = std::min<uint16_t>(code, 5);
}

void Sequencer::SetRelativeTempo(uint16_t relative) {
  std::lock_guard<std::mutex> lock(mutex_);
  // 0 means normal speed here. It must not be stored, because every wait would last no time and
  // the report divides by it. Larger values play slower: 32768 doubles each wait.
  relative_ = relative != 0 ? relative : 16384;
}

void Sequencer::SetOptions(uint16_t bits) {
  // Replaces the whole set of bits. The value is atomic, so no mutex is needed and the next
  // message already follows it.
  options_.store(bits);
}

void Sequencer::SetMonitor(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  monitorOn_ = on;
}

void Sequencer::SetMonitorLine(int line, bool on) {
  if (line < 0 || line > 32) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t bit = uint64_t{1} << line;
  monitorLines_ = on ? (monitorLines_ | bit) : (monitorLines_ & ~bit);
}

void Sequencer::SetReportInterval(uint8_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // 3 frames give 100 ms; 0 is raised to 1 frame, which gives 33 ms.
  reportEveryMs_ = std::max<uint32_t>(1, frames) * 1000u / 30u;
}

// Call it with mutex_ held. It takes reportMutex_ inside, the same order as in Run, and that order
// must stay the same everywhere to rule out a deadlock. Clearing tempoBase_ brings back 120 beats
// a minute until a tempo word comes.
void Sequencer::ResetPlay() {
  playedUs_ = 0;
  dueFine_ = 0;
  nextReportUs_ = 0;
  nextSensingUs_ = 0;
  measure_ = 0;
  inResetBracket_ = false;
  sawEnd1_ = false;
  inExclusive_ = false;
  tempoBase_ = 0;
  std::lock_guard<std::mutex> lock(reportMutex_);
  report_ = SmpuReportInfo{};
}

// Leaves the queue as it is, so words handed over earlier are kept. From here on Pull fills the
// queue, though nothing is played before Start.
void Sequencer::Standby() {
  std::lock_guard<std::mutex> lock(mutex_);
  outputs_.Open();
  ResetPlay();
  status_.store(SMPU_SEQ_STANDBY);
}

void Sequencer::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  const int16_t status = status_.load();
  // After a stop the play position is still there, so playing resumes where it was; from idle or
  // ended, Standby has to come first.
  if (status == SMPU_SEQ_STANDBY || status == SMPU_SEQ_STOPPED) {
    const uint32_t now = taktor::platform::CurrentClock().NowMs();
    // Run takes 0 for "no reading yet", so a clock that reads 0 is stored as 1. Resetting the
    // reading here also keeps the length of a pause out of playedUs_.
    lastNowMs_ = now != 0 ? now : 1;  // the sequencer's time runs from here
    status_.store(SMPU_SEQ_PLAYING);
  }
}

void Sequencer::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (status_.load() == SMPU_SEQ_PLAYING) {
    // Set before the notes are released, so that Send gives them time 0 instead of the due time of
    // the next word. Queue and position stay for a later Start.
    status_.store(SMPU_SEQ_STOPPED);
    ReleaseNotes();
  }
}

void Sequencer::Suspend() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must come before the status turns idle, or ReleaseNotes would leave out the all-notes-off
  // messages. Unlike Stop, this drops the queue and the position; the outputs stay open.
  ReleaseNotes();
  status_.store(SMPU_SEQ_IDLE);
  queue_.Clear();
  ResetPlay();
}

void Sequencer::Report(SmpuReportInfo* report) {
  // Takes only the report's own mutex, so a reader does not wait for a whole pass of the pump.
  std::lock_guard<std::mutex> lock(reportMutex_);
  *report = report_;
}

void Sequencer::Post(uint16_t bit) {
  // Notifies only when the bit was clear. Further posts of the same event merge until the owner
  // takes it with TakeEvents. The callers hold mutex_, which guards client_.
  const uint16_t before = events_.fetch_or(bit);
  if ((before & bit) == 0 && client_.eventWindow != 0) {
    taktor::platform::PostNotify(client_.eventWindow, client_.eventMessage, 0, 0);
  }
}

void Sequencer::Send(int output, const uint8_t* bytes, size_t n) {
  outputs_.Send(output, bytes, n, status_.load() == SMPU_SEQ_PLAYING ? DueClockUs() : 0);
}

void Sequencer::Monitor(int line, uint16_t a, uint16_t b) {
  SmpuMonitorRing* ring = client_.monitor;
  if (!monitorOn_ || ring == nullptr || ring->size < 2 || ((monitorLines_ >> line) & 1) == 0) {
    return;
  }
  const uint16_t size = ring->size;
  const uint16_t write = __atomic_load_n(&ring->write, __ATOMIC_RELAXED);
  // The acquire pairs with the reader's store of its index, the release below with its load of
  // `write`: the two words are in place before the new index shows.
  const uint16_t read = __atomic_load_n(&ring->read, __ATOMIC_ACQUIRE);
  const uint16_t used = static_cast<uint16_t>((write + size - read) % size);
  // One slot stays free, since equal indices mean empty. With size 256, write 10 and read 12, 254
  // words are in use and 1 is left, so the pair is dropped whole.
  if (size - 1 - used < 2) {
    return;  // full: the new words are dropped
  }
  ring->words[write] = a;
  ring->words[(write + 1) % size] = b;
  __atomic_store_n(&ring->write, static_cast<uint16_t>((write + 2) % size), __ATOMIC_RELEASE);
  Post(SMPU_EV_MONITOR);
}

Fine Sequencer::ClocksTime(uint32_t clocks) const {
  // A clock lasts t * 125 / (6 * bb) us for tempo word E1bb, t (120 beats a minute until told),
  // scaled by the relative tempo (16384 = 100 %).
  if (tempoBase_ == 0 || tempoParam_ == 0) {
    // The shift by 32 comes before the division to keep the fraction, which is why 128 bits are
    // needed. With code 2, 192 clocks give 192 * 500,000 / 192 = 500,000 us, one beat at 120.
    const Fine numerator = (Fine{clocks} * 500000u * relative_) << 32;
    return numerator / (Fine{ClocksPerQuarter(clockCode_)} * 16384u);
  }
  // E104 with 500 makes a clock 500 * 125 / 24 = 2604.17 us, so 192 clocks last 500,000 us, again
  // 120 beats a minute.
  const Fine numerator = (Fine{clocks} * tempoParam_ * 125u * relative_) << 32;
  return numerator / (Fine{6u} * tempoBase_ * 16384u);
}

uint64_t Sequencer::DueClockUs() const {
  // Adding half a unit rounds to the nearest microsecond instead of cutting off the fraction.
  return originUs_ + static_cast<uint64_t>((dueFine_ + (Fine{1} << 31)) >> 32);
}

// Sends one note-off for each note-on still counted, so a key struck twice is released twice. It
// leaves all counts at 0, and a second call sends no further note-offs. Call it with mutex_ held.
void Sequencer::ReleaseNotes() {
  const bool nineN = (options_.load() & SMPU_OPT_NOTE_OFF_9N) != 0;
  for (int p = 0; p < 2; ++p) {
    for (int n = 0; n < 16; ++n) {
      for (int key = 0; key < 128; ++key) {
        for (; sounding_[p][n][key] > 0; --sounding_[p][n][key]) {
          const uint8_t off[3] = {static_cast<uint8_t>((nineN ? 0x90 : 0x80) | n),
                                  static_cast<uint8_t>(key),
                                  static_cast<uint8_t>(nineN ? 0 : 0x40)};
          Send(p, off, 3);
        }
      }
      if ((options_.load() & SMPU_OPT_ALL_NOTES_OFF) != 0 && status_.load() != SMPU_SEQ_IDLE &&
          outputs_.IsOpen(p)) {
        const uint8_t allOff[3] = {static_cast<uint8_t>(0xB0 | n), 0x7B, 0x00};
        Send(p, allOff, 3);
      }
    }
  }
}

void Sequencer::ChannelMessage(uint16_t first, uint16_t second) {
  const uint8_t kind = static_cast<uint8_t>(first >> 8);
  const int output = (first >> 4) & 1;
  const int n = first & 0x0F;
  uint8_t d1 = static_cast<uint8_t>(second >> 8);
  uint8_t d2 = static_cast<uint8_t>(second & 0xFF);
  uint8_t status = static_cast<uint8_t>(kind | n);
  // Taken for every kind of message, but only the note branches change it. The mask keeps the
  // index within 128 keys.
  uint8_t& count = sounding_[output][n][d1 & 0x7F];
  // A note-on with velocity 0 is a note-off in MIDI; both forms are rewritten to the one the
  // option asks for.
  if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
    if ((options_.load() & SMPU_OPT_NOTE_OFF_9N) != 0) {
      status = static_cast<uint8_t>(0x90 | n);
      d2 = 0;
    } else {
      status = static_cast<uint8_t>(0x80 | n);
    }
    if (count > 0) {
      --count;
    }
  } else if (kind == 0x90) {
    // The release goes out before the new note-on, and the count falls from 1 to 0 and rises to 1
    // again.
    if (count > 0 && (options_.load() & SMPU_OPT_RETRIGGER) != 0) {
      const uint8_t off[3] = {static_cast<uint8_t>(0x80 | n), d1, 0x40};
      Send(output, off, 3);
      --count;
    }
    // Stops at 255, because wrapping to 0 would forget every sounding note of this key.
    if (count < 255) {
      ++count;
    }
  }
  const uint8_t message[3] = {status, d1, d2};
  Send(output, message, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
  Monitor(1 + 16 * output + n, first, second);
}

void Sequencer::ExclusiveWord(uint16_t word) {
  // Skipped only with the output and channel that opened the message; other EF words count as
  // data.
  if (word >> 8 == 0xEF && (word & 0xFF) == exclusivePn_) {
    return;  // continuation
  }
  const uint8_t bytes[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
  for (uint8_t b : bytes) {
    if (exclusiveLength_ < sizeof exclusive_) {
      exclusive_[exclusiveLength_] = b;
    }
    // Counts on past the buffer, so a message that does not fit is dropped whole rather than sent
    // cut off.
    ++exclusiveLength_;
    if (b == 0xF7) {
      if (exclusiveLength_ <= sizeof exclusive_) {
        Send(exclusiveOutput_, exclusive_, exclusiveLength_);
      }
      inExclusive_ = false;
      // What follows F7 in the same word is padding: F700 ends the message and its 00 is
      // discarded.
      return;
    }
  }
}

void Sequencer::EndOfData() {
  // Released while the status is still playing, so the note-offs carry the due time of the end.
  // The status changes before the event is posted, so a client woken by it reads SMPU_SEQ_ENDED.
  ReleaseNotes();
  status_.store(SMPU_SEQ_ENDED);
  Post(SMPU_EV_SEQ_STATUS);
}

void Sequencer::TwoWordCommand(uint16_t first, uint16_t second) {
  const uint8_t high = static_cast<uint8_t>(first >> 8);
  switch (high) {
    case 0xE1:
      tempoBase_ = static_cast<uint8_t>(first & 0xFF);
      tempoParam_ = second;
      Monitor(0, first, second);
      break;
    case 0xE3:
      measure_ = second;
      Monitor(0, first, second);
      break;
    case 0xE4:
      // Does not depend on the tempo: 0x0F42 is 3906, and 3906 * 76.8 gives 299,980.8 us.
      dueFine_ += (Fine{second} * 768u << 32) / 10u;  // units of 76.8 us
      break;
    default:
      ChannelMessage(first, second);
      break;
  }
}

void Sequencer::StartExclusive(uint8_t pn) {
  inExclusive_ = true;
  exclusivePn_ = pn;
  // Within a reset bracket the output is bit 0, otherwise bit 4. Low byte 01 thus means output 1
  // inside the bracket, but output 0, channel 1 outside.
  exclusiveOutput_ = inResetBracket_ ? (pn & 1) : ((pn >> 4) & 1);
  exclusive_[0] = 0xF0;
  exclusiveLength_ = 1;
}

bool Sequencer::ControlWord(uint16_t word) {
  if (word == SMPU_WORD_RESET_BEGIN) {
    inResetBracket_ = true;
  } else if (word == SMPU_WORD_RESET_END) {
    inResetBracket_ = false;
  } else if (word == SMPU_WORD_END1) {
    sawEnd1_ = true;
    return true;
  } else if (word == SMPU_WORD_END2) {
    inResetBracket_ = false;
    // EAFD ends the data only after EAFC. The filler EAF9, EAFD therefore just opens and closes a
    // bracket.
    if (sawEnd1_) {
      EndOfData();
      return false;
    }
  }
  sawEnd1_ = false;
  return true;
}

bool Sequencer::Decode() {
  const uint32_t available = queue_.Size();
  if (available == 0) {
    return false;
  }
  const uint16_t w = queue_.Peek(0);
  // Checked first, because the data of an exclusive message may look like any command.
  if (inExclusive_) {
    queue_.Drop(1);
    ExclusiveWord(w);
    return true;
  }
  const uint8_t high = static_cast<uint8_t>(w >> 8);
  const uint8_t low = static_cast<uint8_t>(w & 0xFF);
  if (TakesTwoWords(high)) {
    // Nothing is dropped yet, so a command whose second word has not arrived waits whole in the
    // queue.
    if (available < 2) {
      return false;
    }
    const uint16_t w2 = queue_.Peek(1);
    queue_.Drop(2);
    TwoWordCommand(w, w2);
    return true;
  }
  queue_.Drop(1);
  switch (high) {
    case 0xF0:
      StartExclusive(low);
      return true;
    case 0xFF: {
      const uint8_t reset = 0xFF;
      Send(low & 1, &reset, 1);
      return true;
    }
    case 0xE8:
      // Moves only the due time; Run stops decoding once that lies ahead of the time played.
      dueFine_ += ClocksTime(low);
      return true;
    case 0xEA:
      return ControlWord(w);
    default:
      return true;  // a word this sequencer does not know
  }
}

void Sequencer::Run(uint32_t nowMs) {
  // Never waits for a control call. A pass skipped here loses no time, since the next one adds the
  // whole span since lastNowMs_.
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    return;
  }
  // The callback runs with mutex_ held. It may hand over words, which takes no lock, but must not
  // call an entry that locks this sequencer.
  Pull();
  const int16_t status = status_.load();
  if (status == SMPU_SEQ_PLAYING) {
    if (lastNowMs_ != 0) {
      // The unsigned difference stays right when the millisecond clock wraps past zero.
      playedUs_ += static_cast<uint32_t>(nowMs - lastNowMs_) * 1000.0;
    }
    lastNowMs_ = nowMs != 0 ? nowMs : 1;
    originUs_ = uint64_t{nowMs} * 1000 - static_cast<uint64_t>(playedUs_);
    const Fine played = Fine{static_cast<uint64_t>(playedUs_)} << 32;
    for (uint32_t i = 0; i < kMaxCommandsPerRun && dueFine_ <= played &&
                         status_.load() == SMPU_SEQ_PLAYING && Decode();
         ++i) {
    }
    if (dueFine_ < played && queue_.Size() == 0) {
      // Without this, words that arrive late would rush to catch up. If the queue runs dry at 1.00
      // s and fills at 1.25 s, the next wait counts from 1.25 s.
      dueFine_ = played;  // a dry queue does not bank time
    }
    const bool sensing = (options_.load() & SMPU_OPT_ACTIVE_SENSING) != 0;
    if (sensing && playedUs_ >= nextSensingUs_) {
      const uint8_t fe = 0xFE;
      for (int output = 0; output < 2; ++output) {
        if (outputs_.IsOpen(output)) {
          Send(output, &fe, 1);  // an output no song used stays shut
        }
      }
      nextSensingUs_ = static_cast<uint32_t>(playedUs_) + kSensingEveryUs;
    }
    if (playedUs_ >= nextReportUs_) {
      const auto ms = static_cast<uint32_t>(playedUs_ / 1000.0);
      {
        std::lock_guard<std::mutex> reportLock(reportMutex_);
        // Turns the tempo word back into beats: with code 2, E104 and 500 give 15,000 * 4 / 500 =
        // 120, reported as 1200 tenths.
        const double bpm = tempoParam_ != 0 && tempoBase_ != 0
                               ? kClockBase[clockCode_] * static_cast<double>(tempoBase_) /
                                     tempoParam_ * 16384.0 / relative_
                               : 120.0;
        report_.tempo10 = static_cast<uint16_t>(std::min(bpm * 10.0, 65535.0));
        report_.relativeTempo = relative_;
        report_.measure = measure_;
        report_.status = static_cast<uint8_t>(status_.load());
        report_.hours = static_cast<uint8_t>(ms / 3600000u);
        report_.minutes = static_cast<uint8_t>(ms / 60000u % 60);
        report_.seconds = static_cast<uint8_t>(ms / 1000u % 60);
        report_.frames = static_cast<uint8_t>(ms % 1000u * 30u / 1000u);
      }
      nextReportUs_ = static_cast<uint32_t>(playedUs_) + reportEveryMs_ * 1000u;
      // Posted after the report's mutex is released, so the woken client finds the new record.
      Post(SMPU_EV_REPORT);
    }
  }
}

void Sequencer::Pull() {
  const int16_t now = status_.load();
  if ((now == SMPU_SEQ_STANDBY || now == SMPU_SEQ_PLAYING) &&
      queue_.Size() < WordQueue::kSize / 2) {
    if (client_.pull != nullptr) {
      client_.pull();
    }
    // Still below a quarter after the callback, or without one: the event asks the owner to hand
    // over words by itself.
    if (queue_.Size() < WordQueue::kSize / 4) {
      Post(SMPU_EV_DATA_REQUEST);
    }
  }
}

}  // namespace rdsmpu
