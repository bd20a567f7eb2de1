// The 34 entries of the driver. Handles are small numbers of open records; each names a unit,
// and the handle that called SMPUSetActiveSeqPlay owns the unit's sequencer. The lookups are
// atomic, so that SMPUPutSeqBlock, called from inside the pull callback on the pump's thread,
// takes no lock; opening and closing hold the table's mutex.
#include <atomic>
#include <cstring>
#include <mutex>

#include "driver_pump.h"
#include "platform/log.h"
#include "rdsmpu.h"
#include "sequencer.h"
#include "unit_outputs.h"

// Keeps an entry visible to the dynamic linker even when the library is built with hidden symbols.
#define RDSMPU_EXPORT __attribute__((visibility("default")))

namespace rdsmpu {
namespace {

constexpr int kHandles = 8;
constexpr int kNoUnit = -1;

// `unit` tells whether the slot is open. The client data and `pumps` change only under the table's
// mutex, while `unit` is atomic for the lookups that take no lock.
struct Slot {
  std::atomic<int> unit{kNoUnit};
  Client client;
  bool pumps = false;
  uint8_t sync[4] = {};
};

struct Table {
  std::mutex mutex;
  Slot slots[kHandles];
  // Handles start at 1, which leaves 0 free to mean that no handle owns the unit.
  std::atomic<int16_t> owner[2] = {0, 0};  // handle owning each unit's sequencer; 0 = none
};

// Built on the first call, which C++ makes thread-safe, so no entry depends on SMPUInit having
// run.
Table& Handles() {
  static Table table;
  return table;
}

// The unit of an open handle, or kNoUnit.
int UnitOf(int16_t h) {
  // Handle h stands for slot h - 1. The range test comes first because h is whatever the caller
  // passed.
  if (h < 1 || h > kHandles) {
    return kNoUnit;
  }
  return Handles().slots[h - 1].unit.load(std::memory_order_acquire);
}

// The sequencer `h` owns, or null.
Sequencer* Owned(int16_t h) {
  const int unit = UnitOf(h);
  if (unit == kNoUnit || Handles().owner[unit].load(std::memory_order_acquire) != h) {
    return nullptr;
  }
  return &UnitSequencer(unit);
}

// Runs the action only for the owner. Any other open handle gets 0 as well, so a caller cannot
// tell from the result that its command was ignored; SMPUChkActiveSeqPlay tells.
template <typename Action>
int16_t WithOwned(int16_t h, Action action) {
  if (UnitOf(h) == kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  if (Sequencer* sequencer = Owned(h)) {
    action(*sequencer);
  }
  return 0;
}

// The record must have room for SMPU_INFO_SIZE bytes, all of which are written. Copying at most 31
// characters into the cleared record keeps the last byte 0, so the text is always terminated. A
// null record is accepted and answers 0.
int16_t FillInfo(int16_t h, uint8_t* record, const char* text) {
  if (UnitOf(h) == kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  if (record != nullptr) {
    std::memset(record, 0, SMPU_INFO_SIZE);
    std::strncpy(reinterpret_cast<char*>(record), text, SMPU_INFO_SIZE - 1);
  }
  return 0;
}

}  // namespace
}  // namespace rdsmpu

using rdsmpu::Handles;
using rdsmpu::Owned;
using rdsmpu::Sequencer;
using rdsmpu::UnitOf;
using rdsmpu::WithOwned;

extern "C" {

RDSMPU_EXPORT int16_t SMPUInit(void) {
  return 0;
}

// Takes the first free slot under the table's mutex. SMPU_ERR_NO_UNIT also answers a null record,
// a full table and a pump that could not start. The sequencer is not touched yet: it gets the
// client only through SMPUSetActiveSeqPlay.
RDSMPU_EXPORT int16_t SMPUOpen(SmpuOpenRecord* record) {
  if (record == nullptr) {
    return SMPU_ERR_NO_UNIT;
  }
  // Units 0 and 1 both map to index 0 and unit 2 to index 1; anything higher is refused.
  const int unit = record->unit <= 1 ? 0 : (record->unit == 2 ? 1 : rdsmpu::kNoUnit);
  if (unit == rdsmpu::kNoUnit || unit >= rdsmpu::ConfiguredUnits()) {
    return SMPU_ERR_NO_UNIT;
  }
  rdsmpu::Table& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (int i = 0; i < rdsmpu::kHandles; ++i) {
    rdsmpu::Slot& slot = table.slots[i];
    if (slot.unit.load() != rdsmpu::kNoUnit) {
      continue;
    }
    slot.client =
        rdsmpu::Client{record->eventWindow, record->eventMessage, record->monitor, record->pull};
    slot.pumps = record->pull != nullptr;
    // Only a handle with a pull callback counts towards the pump, and `pumps` remembers this for
    // SMPUClose.
    if (slot.pumps) {
      try {
        rdsmpu::PumpAcquire();
      } catch (...) {
        taktor::platform::Log(taktor::platform::LogLevel::kError,
                              "S-MPU: no thread for the sequencer");
        // An exception must not leave a C entry. The slot's unit is still kNoUnit, so the slot
        // stays free and the next open overwrites the rest.
        return SMPU_ERR_NO_UNIT;
      }
    }
    // Stored last and with release: a lookup that sees the unit also sees the filled slot.
    slot.unit.store(unit, std::memory_order_release);
    return static_cast<int16_t>(i + 1);
  }
  return SMPU_ERR_NO_UNIT;
}

RDSMPU_EXPORT int16_t SMPUClose(int16_t h) {
  rdsmpu::Table& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  const int unit = UnitOf(h);
  if (unit == rdsmpu::kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  rdsmpu::Slot& slot = table.slots[h - 1];
  // A local copy, because a failed exchange overwrites it with the actual owner.
  int16_t owner = h;
  // Ownership goes first, so that new calls no longer find the sequencer; then ClearClient
  // silences it and drops the client. A handle that does not own the unit leaves the playing one
  // undisturbed.
  if (table.owner[unit].compare_exchange_strong(owner, 0)) {
    rdsmpu::UnitSequencer(unit).ClearClient();
  }
  slot.unit.store(rdsmpu::kNoUnit, std::memory_order_release);
  if (slot.pumps) {
    // Comes after ClearClient, which has already detached this handle's callback from the
    // sequencer.
    rdsmpu::PumpRelease();
  }
  slot.client = rdsmpu::Client{};
  slot.pumps = false;
  return 0;
}

RDSMPU_EXPORT int16_t SMPUChkActiveSeqPlay(int16_t h) {
  if (UnitOf(h) == rdsmpu::kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  return Owned(h) != nullptr ? 1 : 0;
}

// Takes the sequencer over even from another open handle, which gets no error and from then on has
// its commands ignored.
RDSMPU_EXPORT int16_t SMPUSetActiveSeqPlay(int16_t h) {
  rdsmpu::Table& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  const int unit = UnitOf(h);
  if (unit == rdsmpu::kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  const int16_t previous = table.owner[unit].exchange(h);
  // Claiming it again leaves a running song alone. A real change releases the old owner's notes,
  // empties the queue and closes the outputs, so the new owner has to begin with SMPUSeqStandby.
  if (previous != h) {
    rdsmpu::UnitSequencer(unit).ClearClient();
    rdsmpu::UnitSequencer(unit).SetClient(table.slots[h - 1].client);
  }
  return 0;
}

RDSMPU_EXPORT uint16_t SMPUGetEvent(int16_t h, uint16_t mask) {
  Sequencer* sequencer = Owned(h);
  // Only the bits in the mask are cleared; the rest stay pending. The result is a set of bits with
  // no room for an error code, so a closed handle or one that is not the owner reads 0.
  return sequencer != nullptr ? sequencer->TakeEvents(mask) : 0;
}

RDSMPU_EXPORT int16_t SMPURefEvent(int16_t h, uint16_t /*what*/) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

// Answers any open handle of the unit, owner or not, as does SMPUGetReportInfo.
RDSMPU_EXPORT int16_t SMPUGetSeqStatus(int16_t h) {
  const int unit = UnitOf(h);
  return unit == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : rdsmpu::UnitSequencer(unit).Status();
}

RDSMPU_EXPORT int16_t SMPUGetReportInfo(int16_t h, SmpuReportInfo* report) {
  const int unit = UnitOf(h);
  // A null report gives the same error as a handle that is not open.
  if (unit == rdsmpu::kNoUnit || report == nullptr) {
    return SMPU_ERR_HANDLE;
  }
  rdsmpu::UnitSequencer(unit).Report(report);
  return 0;
}

RDSMPU_EXPORT int16_t SMPUGetErrorInfo(int16_t h) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

// Takes no mutex, and must not: the pull callback calls it while Run holds the sequencer's. Words
// from a handle that is not the owner are dropped with 0; otherwise the queue's own answer is
// returned.
RDSMPU_EXPORT int16_t SMPUPutSeqBlock(int16_t h, const uint16_t* words, int16_t count) {
  Sequencer* sequencer = Owned(h);
  if (sequencer == nullptr || words == nullptr) {
    return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
  }
  return sequencer->Put(words, count);
}

RDSMPU_EXPORT int16_t SMPUSetSyncMode(int16_t h, const uint8_t* record) {
  if (UnitOf(h) == rdsmpu::kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  if (record != nullptr) {
    // Reads four bytes and keeps them with the handle. They do not steer the sequencer;
    // SMPUGetEnvInfo hands them back.
    std::memcpy(Handles().slots[h - 1].sync, record, sizeof(SmpuSyncMode));
  }
  return 0;
}

RDSMPU_EXPORT int16_t SMPUSetClkReso(int16_t h, uint16_t code) {
  return WithOwned(h, [&](Sequencer& s) { s.SetClockCode(code); });
}

RDSMPU_EXPORT int16_t SMPUSetMidiOptionSw(int16_t h, uint16_t bits) {
  return WithOwned(h, [&](Sequencer& s) { s.SetOptions(bits); });
}

RDSMPU_EXPORT int16_t SMPUSetRelativeTempo(int16_t h, uint16_t relative) {
  return WithOwned(h, [&](Sequencer& s) { s.SetRelativeTempo(relative); });
}

RDSMPU_EXPORT int16_t SMPUSetReportInterval(int16_t h, const uint8_t* record) {
  return WithOwned(h, [&](Sequencer& s) {
    // Only byte 0 is used; a null record leaves the interval as it was.
    if (record != nullptr) {
      s.SetReportInterval(record[0]);
    }
  });
}

RDSMPU_EXPORT int16_t SMPUSetTC(int16_t h, const uint8_t* /*record*/) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

// The time code generator is not emulated: its start and stop are accepted.
RDSMPU_EXPORT int16_t SMPUTCStart(int16_t h) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

RDSMPU_EXPORT int16_t SMPUTCStop(int16_t h) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

RDSMPU_EXPORT int16_t SMPUSeqStandby(int16_t h) {
  return WithOwned(h, [](Sequencer& s) { s.Standby(); });
}

// Drops the queued words and the position, so playing needs a new standby. SMPUSeqStop keeps both,
// and SMPUSeqQStart then resumes.
RDSMPU_EXPORT int16_t SMPUSeqSuspend(int16_t h) {
  return WithOwned(h, [](Sequencer& s) { s.Suspend(); });
}

// Answers 0 even when the sequencer is neither in standby nor stopped and so does not start.
RDSMPU_EXPORT int16_t SMPUSeqQStart(int16_t h, int16_t /*mode*/) {
  return WithOwned(h, [](Sequencer& s) { s.Start(); });
}

RDSMPU_EXPORT int16_t SMPUSeqStop(int16_t h, int16_t /*mode*/) {
  return WithOwned(h, [](Sequencer& s) { s.Stop(); });
}

RDSMPU_EXPORT int16_t SMPUSetTempoModeSw(int16_t h, int16_t /*on*/) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

// The main switch: words reach the ring only while this and the line's own switch are both on.
RDSMPU_EXPORT int16_t SMPUSetMonSw(int16_t h, int16_t on) {
  return WithOwned(h, [&](Sequencer& s) { s.SetMonitor(on != 0); });
}

// A line outside 0 to 32 changes nothing and still answers 0.
RDSMPU_EXPORT int16_t SMPUSetChLineMonSw(int16_t h, int16_t line, int16_t on) {
  return WithOwned(h, [&](Sequencer& s) { s.SetMonitorLine(line, on != 0); });
}

// Every word of a switched-on line is monitored; the filters are accepted.
RDSMPU_EXPORT int16_t SMPUSetMonFilter(int16_t h, uint16_t /*filter*/) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

RDSMPU_EXPORT int16_t SMPUSetMonFilterAllCc(int16_t h, int16_t /*on*/) {
  return UnitOf(h) == rdsmpu::kNoUnit ? SMPU_ERR_HANDLE : 0;
}

RDSMPU_EXPORT int16_t SMPUGetMpuVer(int16_t h, uint8_t* record) {
  return rdsmpu::FillInfo(h, record, "rdSMPU software S-MPU 1.0");
}

RDSMPU_EXPORT int16_t SMPUGetEnvInfo(int16_t h, uint8_t* record) {
  const int unit = UnitOf(h);
  if (unit == rdsmpu::kNoUnit) {
    return SMPU_ERR_HANDLE;
  }
  if (record != nullptr) {
    // Filled in a local record and then copied as bytes, so the caller's pointer needs no
    // alignment, only 32 bytes of room.
    SmpuEnvInfo env{};
    std::memcpy(&env.sync, Handles().slots[h - 1].sync, sizeof env.sync);
    // Narrowed to one byte, which holds the four defined option bits.
    env.options = static_cast<uint8_t>(rdsmpu::UnitSequencer(unit).Options());
    env.units = static_cast<uint8_t>(rdsmpu::ConfiguredUnits());
    std::memcpy(record, &env, sizeof env);
  }
  return 0;
}

RDSMPU_EXPORT int16_t SMPUGetTimeInfo(int16_t h, uint8_t* record) {
  return rdsmpu::FillInfo(h, record, "");  // never 1: no time code is waiting
}

RDSMPU_EXPORT int16_t SMPUGetSPPSSL(int16_t h, uint8_t* record) {
  return rdsmpu::FillInfo(h, record, "");
}

RDSMPU_EXPORT int16_t SMPUGetGateEv(int16_t h, uint8_t* record) {
  return rdsmpu::FillInfo(h, record, "");
}

RDSMPU_EXPORT int16_t SMPUGetTaskInfo(int16_t h, uint8_t* record) {
  return rdsmpu::FillInfo(h, record, "");
}

RDSMPU_EXPORT void RdSmpuUseCurrentTimer(int on) {
  rdsmpu::PumpUseCurrentTimer(on != 0);
}

}  // extern "C"
