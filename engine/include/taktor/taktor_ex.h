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
#define ERR_RENDER_WRITE 30040 /* the render's file was not written (TaktorRenderResult.error) */
#define ERR_RENDER_CANCELLED 30041 /* the render was cancelled; no file was written */
#define ERR_TIMER 31001
#define TRACK_ERR_LINK_CHAIN 31010
#define TRACK_ERR_LOOP_DEPTH 31011
#define ERR_RESOURCE 32766
#define ERR_LOAD_LIBRARY_BASE 10000

/* Play states returned by TaktorStatus. */
#define PLAY_STOPPED 0
#define PLAY_RUNNING 1
#define PLAY_PAUSED 2

/* Notifications, posted from the timer thread as WM_COMMAND (0x0111) to the notification
 * target given to TaktorOpen (platform/notify.h delivers them on the target's own thread). */
/* The song has played to its end: the play state has just become PLAY_STOPPED; the devices
 * stay open until the client calls TaktorStop (or plays again). lParam: 0. */
#define ENGINE_SONG_END 0x7F00
/* The tempo now has changed (read it with PROP_CURRENT_TEMPO). lParam: microseconds per tick. */
#define ENGINE_TEMPO_CHANGED 0x7F01

/* Word properties (TaktorGetWord / TaktorSetWord). Common results of the four property calls:
 * 30001 for a handle that is not the client's; 30007 (get) when the result pointer is not
 * writable; 30003 for an unknown id, and for a get of a set-only id or a set of a get-only one.
 * "No song" below: with no song loaded the call returns 30030 and writes the value given. */

/* get: the constant 40. */
#define PROP_INTERFACE_LEVEL 0x2001
/* get/set: the song's tempo, beats per minute. No song: writes 0xFFFF. A set outside 3/8 to 5/4
 * of the loaded song's own tempo returns 30004; a set takes effect with the next tick. */
#define PROP_SONG_TEMPO 0x2002
/* get: the tempo now, with the song's own tempo changes, beats per minute. No song: 0xFFFF. */
#define PROP_CURRENT_TEMPO 0x2003
/* get: the measure now playing (1-based). No song: 0. */
#define PROP_CURRENT_MEASURE 0x2004
/* get: DEV_* bits of the devices present (as the last TaktorOutGetNumDevs found them). */
#define PROP_DEVICE_FLAGS 0x2010
/* get/set: nonzero = S-MPU interfaces are reached through their MIDI port names. */
#define PROP_SMPU_VIA_DEVICE_NAME 0x2020
/* get/set: the MME path's timer period in ms; set outside PROP_MME_PERIOD_RANGE: 30004. Taken
 * at the next play start. */
#define PROP_MME_PLAY_TIME_PERIOD 0x2030
/* get/set: the S-MPU path's parse period in ms; set outside PROP_SMPU_PERIOD_RANGE: 30004. */
#define PROP_SMPU_PARSE_TIME_PERIOD 0x2031
/* The endless-loop limit, beyond the original interface and off by default: after this many
 * passes of an endless loop (0 = for ever) its track ends, and with a fade the channel volumes
 * (CC 7) fall to silence over that many seconds (at most 600) before the end of the last pass.
 * Taken at the next play start. */
/* get/set: passes of an endless loop, 0 = for ever. */
#define PROP_LOOP_PASSES 0x2040
/* get/set: seconds of fade-out, 0 = none. */
#define PROP_LOOP_FADE_SECONDS 0x2041
/* get: the pass of the song's endless loop now heard: 0 before it first repeats (and for a song
 * without one, and while stopped), 2 in its second pass, and so on. */
#define PROP_LOOP_PASS 0x2043
/* get/set: 1 (the default) sends the control files a song names (CM6, GSD: the set-up of its
 * modules, found in the song's folder) after the reset pre-roll of each play start; 0 leaves them
 * out. Beyond the original interface; taken at the next play start. */
#define PROP_CONTROL_FILES 0x2042

/* The loaded song's form and header values (get only; 30030 without a song):
 * 0x2050 the song form, TAKTOR_SONG_RCP or TAKTOR_SONG_RCP3; 0x2051 its tracks, 18 or 36;
 * 0x2052 ticks per quarter note (16 bits); 0x2053 the time signature, high byte the beats, low
 * byte the beat unit (4/4 when the file's is unusable: no beats, or a unit that is not a power
 * of two); 0x2054 the key byte (bits 0-2 accidentals, bit 3 flats, bit 4 minor); 0x2055 the
 * bytes of the title behind 0x4100 (64, or 128 in RCP3.0 files); 0x2056 the bytes of each of
 * the 12 memo lines behind 0x4201 (28, or 30 in RCP3.0 files); 0x2057 the play bias (added to
 * the key shift of every track that is transposed); 0x2058 the time signature as the file stores
 * it, usable or not (high byte the beats, low byte the beat unit). */
#define PROP_SONG_FORMAT 0x2050
#define PROP_TRACK_COUNT 0x2051
#define PROP_TIMEBASE 0x2052
#define PROP_TIME_SIGNATURE 0x2053
#define PROP_KEY 0x2054
#define PROP_TITLE_SIZE 0x2055
#define PROP_MEMO_LINE_SIZE 0x2056
/* get: the ports the loaded song's playing tracks (present, with events, not off) send on: bit 0
 * port A, bit 1 port B. Beyond the original interface; 30030 without a song. */
#define PROP_PORTS_USED 0x2057
#define PROP_PLAY_BIAS 0x2058
#define PROP_STORED_TIME_SIGNATURE 0x2059

/* get/set: transpose in semitones, -24..24 (a signed 16-bit value; others 30004), of every note
 * except those of rhythm tracks and of channels the song uses for drums (channel 10, and GS parts
 * that an exclusive sets to a drum map). Beyond the original interface; kept across songs, taken
 * at the next note struck; a sounding note ends on the key it was struck with. */
#define PROP_TRANSPOSE 0x2060

/* Song forms (property 0x2050). */
#define TAKTOR_SONG_RCP 0  /* RCP, 18 or 36 tracks */
#define TAKTOR_SONG_RCP3 1 /* RCP3.0 (G36, G18) */

/* Long properties (TaktorGetLong / TaktorSetLong). */

/* set: RESET_* bits of the reset messages a play start and a stop send to port A. */
#define PROP_RESET_MASK_A 0x4001
/* set: the same for port B. */
#define PROP_RESET_MASK_B 0x4002
/* get: milliseconds played since the start (also while paused); 0 while stopped. No song: 0. */
#define PROP_ELAPSED_MS 0x4010
/* get: beats played since the song's first beat; 0 while stopped. No song: 0. */
#define PROP_ELAPSED_BEATS 0x4011
/* get: the song's length in milliseconds at the tempo now (0xFFFFFFFF for a longer song). No
 * song: 0. */
#define PROP_SONG_LENGTH_MS 0x4012
/* get/set: OPT_* bits; taken at the next play from the beginning (not on resume). */
#define PROP_OPTION_MASK 0x4020
/* get: the range of PROP_MME_PLAY_TIME_PERIOD: low word the shortest, high word the longest. */
#define PROP_MME_PERIOD_RANGE 0x4030
/* get: the same for PROP_SMPU_PARSE_TIME_PERIOD. */
#define PROP_SMPU_PERIOD_RANGE 0x4031
/* get: a `const char*` to the song's title bytes (PROP_TITLE_SIZE of them: 64, or 128 in RCP3.0
 * files; Shift-JIS, not NUL-terminated when they fill the field), valid until the next
 * TaktorLoad or TaktorClose. No song: an empty string. */
#define PROP_TITLE 0x4100
/* get: a `const char*` to the memo bytes (12 lines of PROP_MEMO_LINE_SIZE: 28, or 30 in RCP3.0
 * files; Shift-JIS), valid as the title's. No song: an empty string. */
#define PROP_MEMO 0x4201
/* get: a `const char*` to the engine library's own version ("0.50"), NUL-terminated, valid for
 * as long as the library is loaded. Beyond the original interface. */
#define PROP_ENGINE_VERSION 0x4300

/* Mute and solo, beyond the original interface; get/set, kept across songs, taken at once. Bit c
 * stands for channel c + 1 of the port. A muted channel still receives its controllers, programs
 * and exclusives; its notes are not struck, and those sounding when it is muted end at once.
 * While any channel of either port is soloed, only the soloed channels strike notes. */
#define PROP_MUTE_A 0x4400
#define PROP_MUTE_B 0x4401
#define PROP_SOLO_A 0x4402
#define PROP_SOLO_B 0x4403
/* get/set: muted song tracks as for channels, bit t for track t + 1 (tracks 1-32; 0x4405 holds
 * tracks 33-36 in its bits 0-3). */
#define PROP_TRACK_MUTE 0x4404
#define PROP_TRACK_MUTE_HIGH 0x4405
/* get: what has gone out on each of the 32 channels so far, as of the last timer call of the MME
 * play path: `value` points to a TaktorChannelSnapshot, which receives a consistent copy (30007
 * when it is not writable for one). Beyond the original interface; any state, no song needed;
 * cleared at every play start, notes released at pause and stop. */
#define PROP_CHANNEL_SNAPSHOT 0x4420

/* Flags of TaktorChannelState. */
#define TAKTOR_CHANNEL_MUTED 0x1  /* the channel's mute bit is set */
#define TAKTOR_CHANNEL_SOLO 0x2   /* the channel's solo bit is set */
#define TAKTOR_CHANNEL_SILENT 0x4 /* its notes are dropped now (muted, or another is soloed) */
#define TAKTOR_CHANNEL_DRUMS 0x8  /* a drum part: channel 10, or a GS part set to a drum map */

/* One channel of PROP_CHANNEL_SNAPSHOT. 0xFF in program, bank and controller fields: none sent
 * since the play start. */
typedef struct TaktorChannelState {
  uint8_t program;    /* last program change, 0-127 */
  uint8_t bankMsb;    /* last bank select (controller 0) */
  uint8_t bankLsb;    /* last bank select LSB (controller 32) */
  uint8_t notes;      /* notes sounding (at most 255) */
  uint8_t velocity;   /* velocity of the last note-on */
  uint8_t volume;     /* last volume (controller 7) */
  uint8_t expression; /* last expression (controller 11) */
  uint8_t flags;      /* TAKTOR_CHANNEL_* */
  uint16_t noteOns;   /* note-ons since the play start, wrapping: a change means new notes */
  uint16_t reserved;
} TaktorChannelState;

typedef struct TaktorChannelSnapshot {
  uint32_t playedTicks;            /* song ticks played when the copy was published */
  TaktorChannelState channels[32]; /* port A channels 1-16, then port B channels 1-16 */
} TaktorChannelSnapshot;

/* Playing from inside the song, beyond the original interface. The song is interpreted silently
 * up to the point (loops, same-measure jumps and the endless-loop limit count as played); the
 * play then sends its start's reset messages and control files, every exclusive message the
 * song sent before the point (paced as control file messages), and per channel its last bank
 * and program, controllers, parameters (RPN/NRPN), pitch bend and channel pressure; then the
 * song goes on at the point at its tempo there. Notes sounding at the point are not struck.
 * PROP_ELAPSED_MS, PROP_ELAPSED_BEATS, PROP_LOOP_PASS and PROP_CURRENT_MEASURE count from the
 * song's start, as if it had played up to the point.
 * Positions: a song tick (0 = the start), milliseconds from the start (the first tick at or
 * after them) or a measure (its first tick; the first measure is 1, as PROP_CURRENT_MEASURE
 * counts). A position the song does not reach (a measure beyond its last, or beyond a day of
 * an endless song): 30004. */
/* get/set: the song tick a play from the beginning starts at (0 after a load). Set only while no
 * play runs or is paused (else 30002): PROP_SEEK_* move a play. */
#define PROP_START_TICK 0x4410
/* set: the same from a time in milliseconds or from a measure. */
#define PROP_START_MS 0x4411
#define PROP_START_MEASURE 0x4412
/* set: moves a running or paused play to the position: sounding notes end, then the chase; a
 * paused play stays paused. Stopped, they set the start as PROP_START_* do. Beyond the song's
 * end: 30004, and a play goes on where it was. */
#define PROP_SEEK_TICK 0x4413
#define PROP_SEEK_MS 0x4414
#define PROP_SEEK_MEASURE 0x4415

/* Option bits of PROP_OPTION_MASK. */
#define OPT_NOTE_OFF_8N 0x1
#define OPT_ALL_NOTES_OFF 0x2
#define OPT_ACTIVE_SENSING 0x4
#define OPT_RETRIGGER 0x8

/* Reset mask bits of PROP_RESET_MASK_A and PROP_RESET_MASK_B. */
#define RESET_GS 0x2
#define RESET_GM 0x4
#define RESET_ALL_CONTROLLERS 0x02000000

/* Device ids. */
#define DEVICE_ID_MAPPER ((int16_t)-1)
#define DEVICE_ID_SMPU1_A 0x1000
#define DEVICE_ID_SMPU1_B 0x1001
#define DEVICE_ID_SMPU2_A 0x2000
#define DEVICE_ID_SMPU2_B 0x2001

/* Device availability flags (PROP_DEVICE_FLAGS). */
#define DEV_SMPU1 0x1000
#define DEV_SMPU2 0x2000
#define DEV_MME 0x4000
#define DEV_MAPPER 0x8000

/* One entry of the device list: 34 bytes. */
typedef struct TaktorDeviceRecord {
  int16_t id;
  char name[32]; /* NUL-terminated, at most 31 characters */
} TaktorDeviceRecord;

/* One track of the loaded song (TaktorGetTrackInfo), from its header and events. */
typedef struct TaktorTrackInfo {
  uint8_t present;     /* 1: the song has a block for this track */
  uint8_t channelByte; /* 0xFF = off; bit 4 = port B; low nibble = channel */
  uint8_t keyByte;     /* bit 7 = never transposed; else a signed 7-bit shift */
  int8_t stepShift;
  uint8_t muted;        /* 1: the track's mode says muted */
  uint8_t loopsForever; /* 1: a loop end of count 0 follows a loop start */
  uint16_t reserved;
  uint32_t eventCount; /* events, not counting the track's end */
  char comment[37];    /* the track's name without its padding, NUL-terminated (Shift-JIS) */
} TaktorTrackInfo;

/* One control file the loaded song names (TaktorGetControlFile). */
typedef struct TaktorControlFileInfo {
  uint8_t gsd;   /* 1: a GSD file (GS modules); 0: a CM6 file (LA/PCM modules) */
  uint8_t port;  /* 0 = port A, 1 = port B */
  uint8_t found; /* 1: a regular file of that name (in any case) is in the song's folder */
  uint8_t reserved;
  char name[64];    /* as the song stores it, NUL-terminated (Shift-JIS) */
  char refusal[96]; /* a file of that name is there but is not read: why; else empty */
} TaktorControlFileInfo;

/* Offline rendering (TaktorRender): the loaded song rendered by the interpreter of real-time
 * playback as fast as the machine allows, into a Standard MIDI File (format 1) or a WAV file
 * (stereo, 16 bit, through the built-in synth). The loop limit and its fade
 * (PROP_LOOP_PASSES, PROP_LOOP_FADE_SECONDS) apply as to a play. */
#define TAKTOR_RENDER_MID 1
#define TAKTOR_RENDER_WAV 2
/* The WAV render encoded into another container, with the song's title and memo as tags. */
#define TAKTOR_RENDER_FLAC 3
#define TAKTOR_RENDER_OGG 4  /* Ogg Vorbis */
#define TAKTOR_RENDER_OPUS 5 /* Ogg Opus, at 48000 Hz only */

/* Flags of TaktorRenderOptions. */
/* Put the play-start reset messages of resetMask before the song. */
#define TAKTOR_RENDER_RESETS 0x1
/* Leave out the control files the song names (sent by default, as on a play start). */
#define TAKTOR_RENDER_NO_CONTROL_FILES 0x2
/* .mid: one track per logical port used (A, then B) instead of one per song track. */
#define TAKTOR_RENDER_MERGE_PORTS 0x4
/* .wav: no limiter; loud passages clip. */
#define TAKTOR_RENDER_NO_LIMITER 0x8

/* Told how far a render has come: `doneMs` of `totalMs` of output (`totalMs` is the length of
 * the whole output, cut and loop limit included). Called on the rendering thread at most once
 * per progressIntervalMs. Returning nonzero cancels the render. It must not call the engine. */
typedef int16_t (*TaktorRenderProgress)(void* user, uint32_t doneMs, uint32_t totalMs);

typedef struct TaktorRenderOptions {
  uint32_t structSize;   /* sizeof(TaktorRenderOptions) */
  uint16_t format;       /* TAKTOR_RENDER_MID, _WAV, _FLAC, _OGG or _OPUS */
  uint16_t flags;        /* TAKTOR_RENDER_* flags */
  uint32_t resetMask[2]; /* RESET_* bits per port, with TAKTOR_RENDER_RESETS */
  uint32_t maxMs;        /* the output is cut here; 0 = 20 minutes */
  uint32_t maxTicks;     /* cut after this many song ticks; 0 = no such bound */
  uint32_t maxMessages;  /* cut once this many song messages went out; 0 = no such bound */
  uint16_t fadeSeconds;  /* fade out over the last seconds before a cut at maxMs (.mid: CC 7) */
  uint16_t reserved;     /* 0 */
  uint64_t maxBytes;     /* the render fails rather than write more; 0 = 2 GiB */
  const char* soundfont; /* .wav: a SoundFont file; NULL or "" = the system's General MIDI one */
  uint32_t sampleRate;   /* audio: 44100, 48000 or 96000 (else 30002); 0 = 44100 (Opus 48000) */
  double gainDb;         /* .wav: the level against the synth's usual one, -60 to +20 dB */
  TaktorRenderProgress progress; /* NULL = none */
  void* progressUser;
  uint32_t progressIntervalMs; /* 0 = 100 */
  /* Where the output begins and ends in the song, each a TAKTOR_POSITION_* unit and a value (as
   * for PROP_START_TICK, PROP_START_MS, PROP_START_MEASURE). Value 0: from the song's start /
   * to its end. A start inside the song puts the chase (see PROP_START_TICK) at the output's
   * start; a start the song does not reach: 30004; an end at or before the start: 30002. */
  uint16_t startUnit;
  uint16_t endUnit;
  uint32_t start;
  uint32_t end;
} TaktorRenderOptions;

/* Units of the render's start and end. */
#define TAKTOR_POSITION_TICK 0
#define TAKTOR_POSITION_MS 1
#define TAKTOR_POSITION_MEASURE 2

typedef struct TaktorRenderResult {
  uint32_t endMs; /* the time of the output's last message (or of the cut) */
  uint16_t cut;   /* 1: cut at maxMs, maxTicks or maxMessages (every sounding note released) */
  uint16_t reserved;
  char error[256]; /* with ERR_RENDER_WRITE: why, "PATH: reason"; else empty */
} TaktorRenderResult;

/* The exports. "Any state" means the call is taken whatever the play state; the client thread
 * is the thread (or threads, taking turns) the client calls from. Every call with a client
 * handle returns 30001 (ERR_BAD_HANDLE) for any handle but the one given to TaktorOpen. */

/* Library end: returns 1 and does nothing else. */
TAKTOR_API int16_t WEP(int16_t exitType);
/* Returns TAKTOR_API_VERSION (50). Any thread, also before TaktorOpen. */
TAKTOR_API uint16_t TaktorGetAPIVersion(void);
/* Opens the engine for `client` (nonzero); the engine posts its notifications to `notifyWindow`
 * (0 = none). Returns 0; 30000 when already open; 30010 or 30011 when its buffers cannot be had
 * (the engine stays closed, except after the last allocation: then it is open for `client`);
 * 32766 when its own strings are missing. */
TAKTOR_API int16_t TaktorOpen(uint16_t client, uint16_t notifyWindow);
/* Stops playback (waiting for the stopped state), releases the song and every buffer, and
 * closes the engine. Any state. Returns 0. */
TAKTOR_API int16_t TaktorClose(uint16_t client);
/* Stops playback and loads the song file at `path` in place of the current song. Any state; the
 * engine is stopped afterwards. Returns 0; 30020 (cannot open), 30021 (read failed), 30022 (not
 * a song file), 30023 (a bad track), 30010 / 30011 (no memory); on failure no song is loaded. */
TAKTOR_API int16_t TaktorLoad(uint16_t client, const char* path);
/* Stops playback, sends the stop's release and reset messages and closes the devices; with
 * `wait` nonzero it returns once the play state is PLAY_STOPPED. Any state with a song. Returns
 * 0; 30030 without a song. */
TAKTOR_API int16_t TaktorStop(uint16_t client, int16_t wait);
/* Plays the song on `count` (1 or 2) output ports: ports[0] drives port A, ports[1] port B
 * (one entry: port B shares port A's device). Ids come from TaktorOutGetDevCaps (-1 = the MIDI
 * Mapper). Stopped: starts from the beginning. Paused after a play: resumes (the ports given are
 * not used). Playing: starts again from the beginning. Returns 0; 30030 without a song; 30002
 * for a count other than 1 or 2, or an S-MPU id while PROP_SMPU_VIA_DEVICE_NAME is set; 30005
 * for S-MPU ports mixed with other devices; 31001 when the timer cannot start; otherwise the
 * device's open error, unchanged (no device stays open). */
TAKTOR_API int16_t TaktorPlay(uint16_t client, const int16_t* ports, int16_t count);
/* Playing: the state becomes PLAY_PAUSED and the outputs are silenced (volumes to 0, sounding
 * notes released); TaktorPlay resumes. Stopped (never played, or the song played to its end):
 * only the state becomes PLAY_PAUSED and the counters 0; the next TaktorPlay starts afresh.
 * Returns 0; 30030 without a song. */
TAKTOR_API int16_t TaktorPause(uint16_t client);
/* Returns the play state (PLAY_STOPPED, PLAY_RUNNING, PLAY_PAUSED), or 30001. Any state. */
TAKTOR_API int16_t TaktorStatus(uint16_t client);
/* Reads the word property `id` into `*value` (see the PROP_ table). */
TAKTOR_API int16_t TaktorGetWord(uint16_t client, uint16_t id, uint16_t* value);
/* Sets the word property `id`; 30004 when `value` is out of its range. */
TAKTOR_API int16_t TaktorSetWord(uint16_t client, uint16_t id, uint16_t value);
/* Reads the long property `id`: `value` points to a uint32_t; for the text properties PROP_TITLE
 * and PROP_MEMO it points to a `const char*`, which receives a pointer into the engine's copy of
 * the header. */
TAKTOR_API int16_t TaktorGetLong(uint16_t client, uint16_t id, void* value);
/* Sets the long property `id`. */
TAKTOR_API int16_t TaktorSetLong(uint16_t client, uint16_t id, uint32_t value);
/* Counts the device list's entries into `*count` (output devices, the MIDI Mapper, and the
 * S-MPU ports when they are listed) and rebuilds PROP_DEVICE_FLAGS. Any state. Returns 0; 30007
 * when `count` is not writable. */
TAKTOR_API int16_t TaktorOutGetNumDevs(uint16_t client, int16_t* count);
/* Fills `records` with the device list: the S-MPU ports (when listed), the MIDI Mapper, then the
 * output devices by name. `sizeBytes` must be 34 times the count of TaktorOutGetNumDevs, else
 * 30002; 30007 when `records` is not writable for it. Any state. */
TAKTOR_API int16_t TaktorOutGetDevCaps(uint16_t client, TaktorDeviceRecord* records,
                                       uint16_t sizeBytes);
/* Timer callback of the MME play path: called by the engine's own timer on the timer thread,
 * never by a client. */
TAKTOR_API void TAKTORTIMERSERV(uint16_t timerId, void* user);
/* Describes track `track` (0 to PROP_TRACK_COUNT - 1) of the loaded song into `*info`. Returns
 * 0; 30030 without a song; 30004 for a track beyond the song's; 30007 when `info` is not
 * writable. */
TAKTOR_API int16_t TaktorGetTrackInfo(uint16_t client, uint16_t track, TaktorTrackInfo* info);
/* Describes control file `index` (in the order of the song's header) into `*info`. Returns 0;
 * 30030 without a song; 30004 past the last file the song names; 30007 when `info` is not
 * writable. */
TAKTOR_API int16_t TaktorGetControlFile(uint16_t client, uint16_t index,
                                        TaktorControlFileInfo* info);
/* The format a file name's extension stands for (".mid", ".wav", ".flac", ".ogg", ".opus", in
 * lower case), or 0. Any thread, also before TaktorOpen. */
TAKTOR_API uint16_t TaktorRenderFormatOf(const char* extension);
/* Renders the loaded song into the file `outPath` (written beside it and renamed into place when
 * complete) as `options` say; `result` receives the outcome. Runs on the calling thread until
 * the file is written and holds the engine meanwhile: other calls wait for it, except
 * TaktorRenderCancel. Stopped or paused: stops first. Returns 0; 30030 without a song; 30002 for
 * a bad format or structSize; 30007 when `options` or `result` is not usable; 30040 when the
 * file was not written (why in result->error); 30041 when cancelled (no file). */
TAKTOR_API int16_t TaktorRender(uint16_t client, const char* outPath,
                                const TaktorRenderOptions* options, TaktorRenderResult* result);
/* Cancels the render running on another thread: it ends within a few milliseconds with 30041
 * and writes no file. Without a render running it does nothing. Takes no lock; any thread.
 * Returns 0, or 30001. */
TAKTOR_API int16_t TaktorRenderCancel(uint16_t client);
/* The S-MPU path's callbacks: the parse timer (on the engine's timer thread), the driver's pull
 * of sequence words (on the driver's thread) and the procedure of the engine's invisible event
 * window (message 0x7FFF runs the event handler and returns 1; any other returns 0). Called by
 * the engine's timer and by the driver library, never by a client. */
TAKTOR_API void TAKTORSMPUTIMERSERV(uint16_t timerId, void* user);
TAKTOR_API int16_t RSSCALLBACKMAN(void);
TAKTOR_API int32_t GETSMPUEVENTWNDPROC(uint16_t window, uint32_t message, uint32_t wParam,
                                       uint32_t lParam);
/* Library start: reads [Debug] LoMemDoNotCare. Run automatically when the library is loaded. */
TAKTOR_API int16_t LIBMAIN(uint16_t instance, uint16_t dataSegment, uint16_t heapSize,
                           const char* commandLine);

#ifdef __cplusplus
}
#endif

#endif /* TAKTOR_TAKTOR_EX_H */
