/* A stand-in for the S-MPU driver library: every entry of rdsmpu.h, with units that answer
 * SMPUOpen as STAND_IN_UNITS says (bit 0 unit #1, bit 1 unit #2), and counters a test reads.
 * Built with STAND_IN_LACKS_TASK_INFO it lacks SMPUGetTaskInfo. */
#include <stdint.h>

#include "rdsmpu.h"

/* Keeps the entry exported even if the library is built with hidden visibility, so that it can be
   looked up by name at run time. */
#define ENTRY __attribute__((visibility("default")))

/* The counters start at zero when the library is loaded, and nothing here sets them back, so a
   test that opens several times in one load sees the sum. */
static int g_openCalls;
static int g_closeCalls;
static int g_openUnits; /* bit per unit that was asked for */
static int g_lastMessage;

/* The record must be valid, as it is read before anything else. The call and its message are noted
   before the unit is checked, so refused opens count too. */
ENTRY int16_t SMPUOpen(SmpuOpenRecord* record) {
  const int unit = record->unit;
  ++g_openCalls;
  g_lastMessage = record->eventMessage;
  if (unit == 1 || unit == 2) {
    /* Unit 1 sets bit value 1 and unit 2 sets 2, so asking for both leaves 3, whether or not
       either unit answered. */
    g_openUnits |= 1 << (unit - 1);
    /* With STAND_IN_UNITS at 2, unit 1 tests 2 >> 0, whose low bit is 0, and is refused; unit 2
       tests 2 >> 1 and gets handle 12. Unit 1, when present, gets 11. */
    if ((STAND_IN_UNITS >> (unit - 1)) & 1) {
      return (int16_t)(10 + unit);
    }
  }
  /* Unit numbers other than 1 and 2 end here as well, leaving g_openUnits unchanged. */
  return SMPU_ERR_NO_UNIT;
}

ENTRY int16_t SMPUClose(int16_t handle) {
  (void)handle;
  /* The handle is not checked, so closing one that was never given out counts too. Refused opens
     return no handle, so the open count may rightly exceed the close count. */
  ++g_closeCalls;
  return 0;
}

/* The counters are static, so a test that loads this library reads them through these exported
   functions. */
ENTRY int StandInOpenCalls(void) {
  return g_openCalls;
}
ENTRY int StandInCloseCalls(void) {
  return g_closeCalls;
}
ENTRY int StandInOpenUnits(void) {
  return g_openUnits;
}
ENTRY int StandInLastMessage(void) {
  /* Holds the message of the latest open, even a refused one, and 0 before the first. */
  return g_lastMessage;
}

/* The entries the probe does not call only have to be there. */
ENTRY int16_t SMPUInit(void) {
  return 0;
}

ENTRY int16_t SMPUChkActiveSeqPlay(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUSetActiveSeqPlay(int16_t h) {
  (void)h;
  return 0;
}

ENTRY uint16_t SMPUGetEvent(int16_t h, uint16_t mask) {
  (void)h;
  (void)mask;
  return 0;
}

ENTRY int16_t SMPURefEvent(int16_t h, uint16_t what) {
  (void)h;
  (void)what;
  return 0;
}

ENTRY int16_t SMPUGetSeqStatus(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUGetReportInfo(int16_t h, SmpuReportInfo* report) {
  (void)h;
  (void)report;
  /* Reports success but leaves the caller's record untouched, as the other entries that take a
     record to fill do; a caller sees whatever it put there beforehand. */
  return 0;
}

ENTRY int16_t SMPUGetErrorInfo(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUPutSeqBlock(int16_t h, const uint16_t* words, int16_t count) {
  (void)h;
  (void)words;
  (void)count;
  return 0;
}

ENTRY int16_t SMPUSetSyncMode(int16_t h, const uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUSetClkReso(int16_t h, uint16_t clockCode) {
  (void)h;
  (void)clockCode;
  return 0;
}

ENTRY int16_t SMPUSetMidiOptionSw(int16_t h, uint16_t bits) {
  (void)h;
  (void)bits;
  return 0;
}

ENTRY int16_t SMPUSetRelativeTempo(int16_t h, uint16_t relative) {
  (void)h;
  (void)relative;
  return 0;
}

ENTRY int16_t SMPUSetReportInterval(int16_t h, const uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUSetTC(int16_t h, const uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUTCStart(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUTCStop(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUSeqStandby(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUSeqSuspend(int16_t h) {
  (void)h;
  return 0;
}

ENTRY int16_t SMPUSeqQStart(int16_t h, int16_t mode) {
  (void)h;
  (void)mode;
  return 0;
}

ENTRY int16_t SMPUSeqStop(int16_t h, int16_t mode) {
  (void)h;
  (void)mode;
  return 0;
}

ENTRY int16_t SMPUSetTempoModeSw(int16_t h, int16_t on) {
  (void)h;
  (void)on;
  return 0;
}

ENTRY int16_t SMPUSetMonSw(int16_t h, int16_t on) {
  (void)h;
  (void)on;
  return 0;
}

ENTRY int16_t SMPUSetChLineMonSw(int16_t h, int16_t line, int16_t on) {
  (void)h;
  (void)line;
  (void)on;
  return 0;
}

ENTRY int16_t SMPUSetMonFilter(int16_t h, uint16_t filter) {
  (void)h;
  (void)filter;
  return 0;
}

ENTRY int16_t SMPUSetMonFilterAllCc(int16_t h, int16_t on) {
  (void)h;
  (void)on;
  return 0;
}

ENTRY int16_t SMPUGetMpuVer(int16_t h, uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUGetEnvInfo(int16_t h, uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUGetTimeInfo(int16_t h, uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUGetSPPSSL(int16_t h, uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

ENTRY int16_t SMPUGetGateEv(int16_t h, uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}

#ifndef STAND_IN_LACKS_TASK_INFO
/* Leaving out this single entry gives a library in which one lookup by name fails while the others
   succeed. */
ENTRY int16_t SMPUGetTaskInfo(int16_t h, uint8_t* record) {
  (void)h;
  (void)record;
  return 0;
}
#endif
