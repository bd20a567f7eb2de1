/* Public interface of the TaktorEx playback engine (API version 50).
 * Plain C exports; every call returns a signed 16-bit result code (0 = success) and never
 * throws. All calls but TaktorGetAPIVersion take the client handle given to TaktorOpen.
 *
 * Threads: the engine serves one client, meant to call it from one thread. Calls from several
 * threads are safe all the same: every call with a client handle holds one process-wide lock
 * for its whole run, so calls take turns (a TaktorLoad on one thread finishes before a
 * TaktorGetWord on another starts). Getters change no engine state. Playback runs on the
 * engine's timer thread, which never takes that lock. A pointer handed out by a getter (title,
 * memo) stays valid only until the next TaktorLoad or TaktorClose, whichever thread makes it.
 * Notifications are posted from the timer thread. */
#ifndef TAKTOR_TAKTOR_EX_H
#define TAKTOR_TAKTOR_EX_H

#include <stdint.h>

#if defined(_WIN32)
#define TAKTOR_API __declspec(dllexport)
#else
#define TAKTOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TAKTOR_API_VERSION 50

/* Result codes. */
#define ERR_ALREADY_OPEN 30000
#define ERR_BAD_HANDLE 30001
#define ERR_BAD_PARAMETER 30002
#define ERR_BAD_PROPERTY 30003
#define ERR_OUT_OF_RANGE 30004
#define ERR_PORT_MIX 30005
#define ERR_BAD_POINTER 30007
#define ERR_NO_MEMORY 30010
#define ERR_LOCK_FAILED 30011
#define ERR_DRIVER_LIBRARY 30012
#define ERR_FILE_OPEN 30020
#define ERR_FILE_READ 30021
#define ERR_NOT_RCP 30022
#define ERR_BAD_TRACK 30023
#define ERR_NO_SONG 30030
#define ERR_TIMER 31001
#define TRACK_ERR_LINK_CHAIN 31010
#define TRACK_ERR_LOOP_DEPTH 31011
#define ERR_RESOURCE 32766
#define ERR_LOAD_LIBRARY_BASE 10000

/* Play states returned by TaktorStatus. */
#define PLAY_STOPPED 0
#define PLAY_RUNNING 1
#define PLAY_PAUSED 2

/* Notifications posted as WM_COMMAND (0x0111) to the window given to TaktorOpen. */
#define ENGINE_SONG_END 0x7F00
#define ENGINE_TEMPO_CHANGED 0x7F01 /* lParam: microseconds per tick */

/* Word properties (TaktorGetWord / TaktorSetWord). */
#define PROP_INTERFACE_LEVEL 0x2001        /* get: the constant 40 */
#define PROP_SONG_TEMPO 0x2002             /* get/set: the song's tempo in beats per minute */
#define PROP_CURRENT_TEMPO 0x2003          /* get: the tempo now, beats per minute */
#define PROP_CURRENT_MEASURE 0x2004        /* get: the measure now playing */
#define PROP_DEVICE_FLAGS 0x2010           /* get: DEV_* bits of the devices present */
#define PROP_SMPU_VIA_DEVICE_NAME 0x2020   /* get/set: map S-MPU ports by device name */
#define PROP_MME_PLAY_TIME_PERIOD 0x2030   /* get/set: timer period of the MME path, ms */
#define PROP_SMPU_PARSE_TIME_PERIOD 0x2031 /* get/set: timer period of the S-MPU path, ms */
/* The endless-loop limit, beyond the original interface and off by default: after this many
 * passes of an endless loop (0 = for ever) its track ends, and with a fade the channel volumes
 * (CC 7) fall to silence over that many seconds (at most 600) before the end of the last pass.
 * Taken at the next play start. */
#define PROP_LOOP_PASSES 0x2040       /* get/set: passes of an endless loop, 0 = for ever */
#define PROP_LOOP_FADE_SECONDS 0x2041 /* get/set: seconds of fade-out, 0 = none */

/* Long properties (TaktorGetLong / TaktorSetLong). */
#define PROP_RESET_MASK_A 0x4001   /* get/set: RESET_* bits for port A */
#define PROP_RESET_MASK_B 0x4002   /* get/set: RESET_* bits for port B */
#define PROP_ELAPSED_MS 0x4010     /* get: milliseconds played */
#define PROP_ELAPSED_BEATS 0x4011  /* get: beats played */
#define PROP_SONG_LENGTH_MS 0x4012 /* get: the song's length in milliseconds */
#define PROP_OPTION_MASK 0x4020    /* get/set: OPT_* bits */
#define PROP_MME_PERIOD_RANGE                                                                     \
  0x4030                              /* get: low word the shortest, high word the longest period \
                                       */
#define PROP_SMPU_PERIOD_RANGE 0x4031 /* get: the same for the S-MPU path */
#define PROP_TITLE \
  0x4100 /* get: `const char*` to the title bytes (64, Shift-JIS, not terminated) */
#define PROP_MEMO                                                                 \
  0x4201 /* get: `const char*` to the memo bytes (336, Shift-JIS, 12 lines of 28) \
          */

/* Option bits of property 0x4020. */
#define OPT_NOTE_OFF_8N 0x1
#define OPT_ALL_NOTES_OFF 0x2
#define OPT_ACTIVE_SENSING 0x4
#define OPT_RETRIGGER 0x8

/* Reset mask bits of properties 0x4001 (port A) and 0x4002 (port B). */
#define RESET_GS 0x2
#define RESET_GM 0x4
#define RESET_ALL_CONTROLLERS 0x02000000

/* Device ids. */
#define DEVICE_ID_MAPPER ((int16_t)-1)
#define DEVICE_ID_SMPU1_A 0x1000
#define DEVICE_ID_SMPU1_B 0x1001
#define DEVICE_ID_SMPU2_A 0x2000
#define DEVICE_ID_SMPU2_B 0x2001

/* Device availability flags (property 0x2010). */
#define DEV_SMPU1 0x1000
#define DEV_SMPU2 0x2000
#define DEV_MME 0x4000
#define DEV_MAPPER 0x8000

/* One entry of the device list: 34 bytes. */
typedef struct TaktorDeviceRecord {
  int16_t id;
  char name[32]; /* NUL-terminated, at most 31 characters */
} TaktorDeviceRecord;

TAKTOR_API int16_t WEP(int16_t exitType);
TAKTOR_API uint16_t TaktorGetAPIVersion(void);
TAKTOR_API int16_t TaktorOpen(uint16_t client, uint16_t notifyWindow);
TAKTOR_API int16_t TaktorClose(uint16_t client);
TAKTOR_API int16_t TaktorLoad(uint16_t client, const char* path);
TAKTOR_API int16_t TaktorStop(uint16_t client, int16_t wait);
TAKTOR_API int16_t TaktorPlay(uint16_t client, const int16_t* ports, int16_t count);
TAKTOR_API int16_t TaktorPause(uint16_t client);
TAKTOR_API int16_t TaktorStatus(uint16_t client);
TAKTOR_API int16_t TaktorGetWord(uint16_t client, uint16_t id, uint16_t* value);
TAKTOR_API int16_t TaktorSetWord(uint16_t client, uint16_t id, uint16_t value);
/* `value` points to a uint32_t; for the text properties 0x4100 (title) and 0x4201 (memo) it
 * points to a `const char*`, which receives a pointer into the engine's copy of the header. */
TAKTOR_API int16_t TaktorGetLong(uint16_t client, uint16_t id, void* value);
TAKTOR_API int16_t TaktorSetLong(uint16_t client, uint16_t id, uint32_t value);
TAKTOR_API int16_t TaktorOutGetNumDevs(uint16_t client, int16_t* count);
TAKTOR_API int16_t TaktorOutGetDevCaps(uint16_t client, TaktorDeviceRecord* records,
                                       uint16_t sizeBytes);
/* Timer callback of the MME play path. */
TAKTOR_API void TAKTORTIMERSERV(uint16_t timerId, void* user);
/* Library start: reads [Debug] LoMemDoNotCare. Run automatically when the library is loaded. */
TAKTOR_API int16_t LIBMAIN(uint16_t instance, uint16_t dataSegment, uint16_t heapSize,
                           const char* commandLine);

#ifdef __cplusplus
}
#endif

#endif /* TAKTOR_TAKTOR_EX_H */
