/* A stand-in for the S-MPU driver library: every entry the engine binds, with units that answer
 * SMPUOpen as STAND_IN_UNITS says (bit 0 unit #1, bit 1 unit #2), and counters a test reads.
 * Built with STAND_IN_LACKS_TASK_INFO it lacks SMPUGetTaskInfo. */
#include <stdint.h>

#define ENTRY __attribute__((visibility("default")))

static int g_openCalls;
static int g_closeCalls;
static int g_openUnits; /* bit per unit that was asked for */
static int g_lastMessage;

ENTRY int16_t SMPUOpen(const uint8_t* record) {
  const int unit = record[4] | record[5] << 8;
  ++g_openCalls;
  g_lastMessage = record[2] | record[3] << 8;
  if (unit == 1 || unit == 2) {
    g_openUnits |= 1 << (unit - 1);
    if ((STAND_IN_UNITS >> (unit - 1)) & 1) {
      return (int16_t)(10 + unit);
    }
  }
  return -1;
}

ENTRY void SMPUClose(int16_t handle) {
  (void)handle;
  ++g_closeCalls;
}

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
  return g_lastMessage;
}

/* The entries the probe does not call only have to be there. */
#define UNUSED_ENTRY(name)   \
  ENTRY int16_t name(void) { \
    return 0;                \
  }

UNUSED_ENTRY(SMPUInit)
UNUSED_ENTRY(SMPUChkActiveSeqPlay)
UNUSED_ENTRY(SMPUSetActiveSeqPlay)
UNUSED_ENTRY(SMPUGetEvent)
UNUSED_ENTRY(SMPURefEvent)
UNUSED_ENTRY(SMPUGetSeqStatus)
UNUSED_ENTRY(SMPUGetReportInfo)
UNUSED_ENTRY(SMPUGetErrorInfo)
UNUSED_ENTRY(SMPUPutSeqBlock)
UNUSED_ENTRY(SMPUSetSyncMode)
UNUSED_ENTRY(SMPUSetClkReso)
UNUSED_ENTRY(SMPUSetMidiOptionSw)
UNUSED_ENTRY(SMPUSetRelativeTempo)
UNUSED_ENTRY(SMPUSetReportInterval)
UNUSED_ENTRY(SMPUSetTC)
UNUSED_ENTRY(SMPUTCStart)
UNUSED_ENTRY(SMPUTCStop)
UNUSED_ENTRY(SMPUSeqStandby)
UNUSED_ENTRY(SMPUSeqSuspend)
UNUSED_ENTRY(SMPUSeqQStart)
UNUSED_ENTRY(SMPUSeqStop)
UNUSED_ENTRY(SMPUSetTempoModeSw)
UNUSED_ENTRY(SMPUSetMonSw)
UNUSED_ENTRY(SMPUSetChLineMonSw)
UNUSED_ENTRY(SMPUSetMonFilter)
UNUSED_ENTRY(SMPUSetMonFilterAllCc)
UNUSED_ENTRY(SMPUGetMpuVer)
UNUSED_ENTRY(SMPUGetEnvInfo)
UNUSED_ENTRY(SMPUGetTimeInfo)
UNUSED_ENTRY(SMPUGetSPPSSL)
UNUSED_ENTRY(SMPUGetGateEv)
#ifndef STAND_IN_LACKS_TASK_INFO
UNUSED_ENTRY(SMPUGetTaskInfo)
#endif
