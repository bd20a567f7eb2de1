// The engine's string table.
#include "engine/engine_strings.h"

#include <cstring>

#include "engine/engine_state.h"

namespace taktor::engine {
namespace {

struct EngineString {
  uint16_t id;
  const char* text;
};

// Ids here must not recur in kSmpuEntryNameIds: FindString searches this table first, so a shared
// number would hide the driver entry's name.
constexpr EngineString kStrings[] = {
    {kStrSmpuPortA, "S-MPU MIDI Out A Port"},
    {kStrSmpuPortB, "S-MPU MIDI Out B Port"},
    {kStrSmpu1PortA, "S-MPU MIDI Out A Port #1"},
    {kStrSmpu1PortB, "S-MPU MIDI Out B Port #1"},
    {kStrSmpu2PortA, "S-MPU MIDI Out A Port #2"},
    {kStrSmpu2PortB, "S-MPU MIDI Out B Port #2"},
    {kStrSmpuLibrary, "rdSMPU.DLL"},
};

// Returns a pointer to a string literal, valid for the whole run and not to be freed, or null when
// neither table has the id.
const char* FindString(uint16_t id) {
  for (const EngineString& s : kStrings) {
    if (s.id == id) {
      return s.text;
    }
  }
  // The entry ids have gaps (60005 is followed by 60021), so the index is searched for, not
  // computed from the id; 60041 is found at i = 10 and gives "SMPUPutSeqBlock".
  for (int i = 0; i < kSmpuEntryCount; ++i) {
    if (kSmpuEntryNameIds[i] == id) {
      return kSmpuEntryNames[i];
    }
  }
  return nullptr;
}

}  // namespace

// The entry names are numbered in groups by what the entries do: session, events and status,
// sequence data, settings, sequencer control, monitor, information queries.
const uint16_t kSmpuEntryNameIds[kSmpuEntryCount] = {
    60001, 60002, 60003, 60004, 60005,         // SMPUInit .. SMPUSetActiveSeqPlay
    60021, 60022, 60023, 60024, 60025,         // SMPUGetEvent .. SMPUGetErrorInfo
    60041,                                     // SMPUPutSeqBlock
    60061, 60062, 60063, 60064, 60065, 60066,  // SMPUSetSyncMode .. SMPUSetTC
    60081, 60082, 60083, 60084, 60085, 60086,  // SMPUTCStart .. SMPUSeqStop
    60101, 60102, 60103, 60104, 60105,         // SMPUSetTempoModeSw .. SMPUSetMonFilterAllCc
    60112, 60113, 60114, 60115, 60116, 60117,  // SMPUGetMpuVer .. SMPUGetTaskInfo
};

// Paired with kSmpuEntryNameIds by index alone, so an insertion or reordering must be made in
// both. A name too few still compiles and leaves a null at the end, which LoadEngineString reports
// as a missing string.
const char* const kSmpuEntryNames[kSmpuEntryCount] = {
    "SMPUInit",
    "SMPUOpen",
    "SMPUClose",
    "SMPUChkActiveSeqPlay",
    "SMPUSetActiveSeqPlay",
    "SMPUGetEvent",
    "SMPURefEvent",
    "SMPUGetSeqStatus",
    "SMPUGetReportInfo",
    "SMPUGetErrorInfo",
    "SMPUPutSeqBlock",
    "SMPUSetSyncMode",
    "SMPUSetClkReso",
    "SMPUSetMidiOptionSw",
    "SMPUSetRelativeTempo",
    "SMPUSetReportInterval",
    "SMPUSetTC",
    "SMPUTCStart",
    "SMPUTCStop",
    "SMPUSeqStandby",
    "SMPUSeqSuspend",
    "SMPUSeqQStart",
    "SMPUSeqStop",
    "SMPUSetTempoModeSw",
    "SMPUSetMonSw",
    "SMPUSetChLineMonSw",
    "SMPUSetMonFilter",
    "SMPUSetMonFilterAllCc",
    "SMPUGetMpuVer",
    "SMPUGetEnvInfo",
    "SMPUGetTimeInfo",
    "SMPUGetSPPSSL",
    "SMPUGetGateEv",
    "SMPUGetTaskInfo",
};

int LoadEngineString(uint16_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    return 0;
  }
  // Emptied before the lookup, so an unknown id leaves "" and not the caller's old bytes.
  buffer[0] = '\0';
  const char* text = FindString(id);
  if (text == nullptr) {
    return 0;
  }
  size_t n = std::strlen(text);
  // The check above keeps size - 1 from going negative before the cast. With size 8, the 10
  // characters of "rdSMPU.DLL" are cut to 7, "rdSMPU.", and the NUL takes the last byte; with size
  // 1 nothing but the NUL is written.
  if (n > static_cast<size_t>(size - 1)) {
    n = static_cast<size_t>(size - 1);
  }
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace taktor::engine
