/* rdsmpu.h: the interface of the S-MPU driver library librdSMPU.so, shared by the engine, the
 * software S-MPU driver and the tests' stand-in driver.
 *
 * Every entry takes the handle SMPUOpen returned first (h below). An entry given a handle that
 * is not open answers SMPU_ERR_HANDLE (negative). Records travel as pointers to the structs
 * below; their sizes are checked at compile time.
 *
 * Choices of this driver where the engine relies on no particular value:
 * - Units: SMPUOpen's unit 0 opens the first unit (the one playback uses), 1 the first unit as
 *   well (unit #1) and 2 the second (unit #2, present only with [SMPU] Units=2 in rdSMPU.ini;
 *   Units=0 leaves the driver without any unit).
 *   A unit that is not there gives SMPU_ERR_NO_UNIT. Any number of handles may be open on a
 *   unit; the one that called SMPUSetActiveSeqPlay owns its sequencer (SMPUChkActiveSeqPlay 1),
 *   and only the owner's words, settings and sequencer commands take effect.
 * - Sequencer words: 16-bit, the high byte first in meaning (xx yy = 0xXXYY):
 *     9pn, kk vv           note-on       (p = output 0/1, n = channel)
 *     8pn, kk 40           note-off      (sent as 9n kk 00 while SMPU_OPT_NOTE_OFF_9N is on)
 *     Bpn cc vv, Cpn pp 00, Dpn vv 00, Apn kk vv, Epn ll mm   channel messages
 *     F0pn, data two bytes a word, the last word holding F7 (padded with 00)   exclusive
 *     EFpn                 continuation of an exclusive message (skipped)
 *     E8xx                 wait xx clocks (1..255)
 *     E1bb, tttt           tempo: one clock lasts tttt * 125 / (6 * bb) microseconds (tttt =
 *                          K * bb / bpm with K of the clock code: clock code c counts
 *                          2,880,000 / K(c) clocks a quarter note, K = 60000, 30000, 15000,
 *                          12000, 3000, 1500), scaled by the relative tempo / 16384
 *     E300, mmmm           measure mmmm begins (written to the monitor ring, line 0)
 *     E403, tttt           pause tttt * 76.8 microseconds (0x0F42 = 300 ms)
 *     FF0p                 system reset byte FF on output p
 *     F00p, data ..., F7   exclusive on output p (p in the low byte: reset messages)
 *     EAF9 ... EAFA        bracket of reset messages (played as they come)
 *     EAFC, EAFD           end of the sequence data: the sequencer halts (status 3)
 *     EAF9, EAFD           nothing (a filler the engine hands when it has no words)
 * - Sequencer status (SMPUGetSeqStatus): SMPU_SEQ_IDLE 0 and SMPU_SEQ_ENDED 3 are halted.
 * - Events: the driver posts SMPU open record's message (0x7FFF) with wParam 0 to the event
 *   window through the platform's notifications; SMPUGetEvent then returns the bits pending
 *   within the mask and clears them.
 * - The report record is refreshed every report interval (SMPUSetReportInterval: byte 0 in
 *   frames of 1/30 s, 3 = 100 ms) and SMPU_EV_REPORT is posted.
 * - Monitor ring: the driver writes the measure words (E300, mmmm) and tempo words it plays
 *   while line 0 is switched on (SMPUSetChLineMonSw), and the channel words of line 1 + 16p + n
 *   while that line is on; a full ring drops the new words. read and write are word indices
 *   modulo size, touched by both sides with atomic loads and stores only (the driver writes
 *   `write`, the engine writes `read`).
 * - Pull callback: the driver calls it on its own thread whenever it holds fewer than half of
 *   SMPU_QUEUE_WORDS words and has not played the end; the callback hands words over with
 *   SMPUPutSeqBlock (which may run on any thread, one call at a time). */
#ifndef RDSMPU_H
#define RDSMPU_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMPU_ERR_HANDLE (-1)
#define SMPU_ERR_NO_UNIT (-2)

#define SMPU_QUEUE_WORDS 4096 /* words the driver queues ahead of its clock */
#define SMPU_INFO_SIZE 32     /* size of the info records (version, task, time, ...) */
#define SMPU_ENV_SIZE 31      /* bytes of the environment record the engine keeps */

/* Sequencer status. */
#define SMPU_SEQ_IDLE 0
#define SMPU_SEQ_STANDBY 1
#define SMPU_SEQ_PLAYING 2
#define SMPU_SEQ_ENDED 3
#define SMPU_SEQ_STOPPED 4

/* Event bits. */
#define SMPU_EV_DATA_REQUEST 0x0001
#define SMPU_EV_MONITOR 0x0008
#define SMPU_EV_ENVIRONMENT 0x0010
#define SMPU_EV_SEQ_STATUS 0x0020 /* the sequencer halted by itself (it played the end) */
#define SMPU_EV_TIME 0x0040
#define SMPU_EV_SPP 0x0080
#define SMPU_EV_REPORT 0x0200
#define SMPU_EV_ERROR 0x0800
#define SMPU_EV_GATE 0x1000
#define SMPU_EV_TASK 0x2000

/* MIDI option bits (SMPUSetMidiOptionSw). */
#define SMPU_OPT_ALL_NOTES_OFF 0x1  /* all notes off on every channel when the sequencer halts */
#define SMPU_OPT_ACTIVE_SENSING 0x2 /* FE every 270 ms on both outputs while playing */
#define SMPU_OPT_NOTE_OFF_9N 0x4    /* note-offs as 9n kk 00 instead of 8n kk 40 */
#define SMPU_OPT_RETRIGGER 0x8      /* a key struck while it sounds is released first */

/* Sequencer words the engine writes. */
#define SMPU_WORD_WAIT 0xE800
#define SMPU_WORD_TEMPO 0xE100
#define SMPU_WORD_MEASURE 0xE300
#define SMPU_WORD_PAUSE 0xE403
#define SMPU_WORD_PAUSE_300MS 0x0F42
#define SMPU_WORD_CONTINUE 0xEF00
#define SMPU_WORD_RESET_BEGIN 0xEAF9
#define SMPU_WORD_RESET_END 0xEAFA
#define SMPU_WORD_END1 0xEAFC
#define SMPU_WORD_END2 0xEAFD

/* The pull callback in the open record: takes words; returns a count or flag (ignored). */
typedef int16_t (*SmpuPullCallback)(void);

/* The monitor ring the engine hands over in the open record. */
typedef struct SmpuMonitorRing {
  uint16_t read;
  uint16_t write;
  uint16_t size; /* number of words at `words` (256) */
  uint16_t reserved;
  uint16_t* words;
} SmpuMonitorRing;

/* The open record: event window and message, unit, 16 zero bytes, monitor ring, 4 zero bytes,
 * pull callback. 34 bytes with 32-bit pointers; the fields keep their order here. */
typedef struct SmpuOpenRecord {
  uint16_t eventWindow;  /* notification target the events are posted to; 0 = none */
  uint16_t eventMessage; /* the message they are posted with (0x7FFF) */
  uint16_t unit;         /* 0 or 1: the first unit; 2: the second */
  uint8_t zero1[16];
  SmpuMonitorRing* monitor; /* may be null */
  uint8_t zero2[4];
  SmpuPullCallback pull; /* may be null */
} SmpuOpenRecord;

/* The report record. */
typedef struct SmpuReportInfo {
  uint16_t tempo10;       /* 0: tempo in tenths of beats per minute, minus 5 (read + 5) / 10 */
  uint16_t relativeTempo; /* 2: the relative tempo in 16384ths */
  uint16_t measure;       /* 4: the measure of the last measure word played */
  uint8_t status;         /* 6: sequencer status */
  uint8_t reserved[2];    /* 7 */
  uint8_t hours;          /* 9: time played since SMPUSeqQStart, pauses not counted */
  uint8_t minutes;        /* 10 */
  uint8_t seconds;        /* 11 */
  uint8_t frames;         /* 12: 1/30 s */
  uint8_t reserved2[3];   /* 13 */
} SmpuReportInfo;

/* The sync mode record: the first four bytes are read (sync source, outputs, clock out, 0);
 * the engine's eight-byte record holds two such entries, of which the first counts. */
typedef struct SmpuSyncMode {
  uint8_t source;
  uint8_t outputs;
  uint8_t clockOut;
  uint8_t reserved;
} SmpuSyncMode;

/* The environment record (SMPUGetEnvInfo): the sync mode first, so that the engine can hand
 * its saved copy back to SMPUSetSyncMode at close. */
typedef struct SmpuEnvInfo {
  SmpuSyncMode sync;
  uint8_t clockCode;
  uint8_t options;
  uint8_t units;
  uint8_t reserved[SMPU_INFO_SIZE - 7];
} SmpuEnvInfo;

#define SMPU_TC_SIZE 12
#define SMPU_REPORT_INTERVAL_SIZE 4

#ifdef __cplusplus
#define SMPU_STATIC_ASSERT static_assert
#else
#define SMPU_STATIC_ASSERT _Static_assert
#endif
SMPU_STATIC_ASSERT(sizeof(SmpuOpenRecord) == (sizeof(void*) == 4 ? 34 + 2 : 48),
                   "open record layout");
SMPU_STATIC_ASSERT(sizeof(SmpuMonitorRing) == 8 + sizeof(void*), "monitor ring layout");
SMPU_STATIC_ASSERT(sizeof(SmpuReportInfo) == 16, "report record layout");
SMPU_STATIC_ASSERT(sizeof(SmpuSyncMode) == 4, "sync mode layout");
SMPU_STATIC_ASSERT(sizeof(SmpuEnvInfo) == SMPU_INFO_SIZE, "environment layout");

/* The 34 entries, in the engine's binding order. */
#define SMPU_ENTRIES(X)                                                          \
  X(SMPUInit, int16_t, (void))                                                   \
  X(SMPUOpen, int16_t, (SmpuOpenRecord * record))                                \
  X(SMPUClose, int16_t, (int16_t h))                                             \
  X(SMPUChkActiveSeqPlay, int16_t, (int16_t h))                                  \
  X(SMPUSetActiveSeqPlay, int16_t, (int16_t h))                                  \
  X(SMPUGetEvent, uint16_t, (int16_t h, uint16_t mask))                          \
  X(SMPURefEvent, int16_t, (int16_t h, uint16_t what))                           \
  X(SMPUGetSeqStatus, int16_t, (int16_t h))                                      \
  X(SMPUGetReportInfo, int16_t, (int16_t h, SmpuReportInfo * report))            \
  X(SMPUGetErrorInfo, int16_t, (int16_t h))                                      \
  X(SMPUPutSeqBlock, int16_t, (int16_t h, const uint16_t* words, int16_t count)) \
  X(SMPUSetSyncMode, int16_t, (int16_t h, const uint8_t* record))                \
  X(SMPUSetClkReso, int16_t, (int16_t h, uint16_t clockCode))                    \
  X(SMPUSetMidiOptionSw, int16_t, (int16_t h, uint16_t bits))                    \
  X(SMPUSetRelativeTempo, int16_t, (int16_t h, uint16_t relative))               \
  X(SMPUSetReportInterval, int16_t, (int16_t h, const uint8_t* record))          \
  X(SMPUSetTC, int16_t, (int16_t h, const uint8_t* record))                      \
  X(SMPUTCStart, int16_t, (int16_t h))                                           \
  X(SMPUTCStop, int16_t, (int16_t h))                                            \
  X(SMPUSeqStandby, int16_t, (int16_t h))                                        \
  X(SMPUSeqSuspend, int16_t, (int16_t h))                                        \
  X(SMPUSeqQStart, int16_t, (int16_t h, int16_t mode))                           \
  X(SMPUSeqStop, int16_t, (int16_t h, int16_t mode))                             \
  X(SMPUSetTempoModeSw, int16_t, (int16_t h, int16_t on))                        \
  X(SMPUSetMonSw, int16_t, (int16_t h, int16_t on))                              \
  X(SMPUSetChLineMonSw, int16_t, (int16_t h, int16_t line, int16_t on))          \
  X(SMPUSetMonFilter, int16_t, (int16_t h, uint16_t filter))                     \
  X(SMPUSetMonFilterAllCc, int16_t, (int16_t h, int16_t on))                     \
  X(SMPUGetMpuVer, int16_t, (int16_t h, uint8_t * record))                       \
  X(SMPUGetEnvInfo, int16_t, (int16_t h, uint8_t * record))                      \
  X(SMPUGetTimeInfo, int16_t, (int16_t h, uint8_t * record))                     \
  X(SMPUGetSPPSSL, int16_t, (int16_t h, uint8_t * record))                       \
  X(SMPUGetGateEv, int16_t, (int16_t h, uint8_t * record))                       \
  X(SMPUGetTaskInfo, int16_t, (int16_t h, uint8_t * record))

#define SMPU_DECLARE_ENTRY(name, result, args) result name args;
/* The arguments are a name, a type and a parameter list, which take no parentheses. */
/* NOLINTNEXTLINE(bugprone-macro-parentheses) */
#define SMPU_ENTRY_TYPE(name, result, args) typedef result(*name##Entry) args;
SMPU_ENTRIES(SMPU_DECLARE_ENTRY)
SMPU_ENTRIES(SMPU_ENTRY_TYPE)

/* Beyond the entries the engine binds: the clock a test hands the driver. With it on, the
 * driver starts no thread of its own; its sequencer runs in a 1 ms periodic event of the
 * platform's current timer on the platform's current clock (a manual clock in tests). Call it
 * while no unit is open. */
void RdSmpuUseCurrentTimer(int on);

#ifdef __cplusplus
}
#endif

#endif /* RDSMPU_H */
