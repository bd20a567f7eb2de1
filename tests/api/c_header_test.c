/* The public header as a C program sees it: compiled as C99 with every warning an error, and the
 * library called through it. A song file is written by the test itself. Exit status 0 = pass. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "taktor/taktor_ex.h"

/* Writes a tiny song into a temporary folder and takes one client through closed, open, loaded,
   paused, stopped and closed again, checking the codes on the way. The order matters, because the
   expected codes depend on the state the earlier calls left. CHECK_EQ counts a mismatch in this
   counter and goes on, so one run shows several failures; a failed set-up ends the test at once. */
static int failures = 0;

/* The arguments are evaluated once, into locals, so an engine call is not repeated when the
   message is printed. The do-while makes the macro one statement. */
#define CHECK_EQ(actual, expected)                                                              \
  do {                                                                                          \
    const long a_ = (long)(actual);                                                             \
    const long e_ = (long)(expected);                                                           \
    if (a_ != e_) {                                                                             \
      fprintf(stderr, "%s:%d: %s is %ld, expected %ld\n", __FILE__, __LINE__, #actual, a_, e_); \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

/* The smallest song: the 1414-byte header with the signature, timebase 48, tempo 120, and 18
 * tracks of a single end event each. */
static int WriteSong(const char* path) {
  static const char kSignature[] = "RCM-PC98V2.0(C)COME ON MUSIC\r\n";
  uint8_t header[1414];
  uint8_t track[48];
  FILE* file = fopen(path, "wb");
  int t;
  if (file == NULL) {
    return 0;
  }
  memset(header, 0, sizeof header);
  /* The string's closing zero is left out, as it is not part of the signature. */
  memcpy(header, kSignature, sizeof kSignature - 1);
  memcpy(header + 32, "C header test", 13);
  header[448] = 48;  /* timebase */
  header[449] = 120; /* tempo */
  memset(track, 0, sizeof track);
  /* 48 fits in the low byte, and the high byte stays 0 from the memset. */
  track[0] = sizeof track; /* size, little-endian */
  track[4] = 0;            /* channel 1 of port A */
  /* The event takes the last four bytes, 44 to 47, which brings the track to its 48 bytes. */
  track[44] = 0xFE;        /* end of track */
  fwrite(header, 1, sizeof header, file);
  for (t = 0; t < 18; ++t) {
    fwrite(track, 1, sizeof track, file);
  }
  return fclose(file) == 0;
}

int main(void) {
  const uint16_t client = 0x0C99;
  char folder[] = "/tmp/taktor-c-header-XXXXXX";
  char song[64];
  uint16_t word = 0;
  uint32_t value = 0;
  const char* title = NULL;
  int16_t count = 0;
  TaktorDeviceRecord records[64];
  const int16_t ports[1] = {DEVICE_ID_MAPPER};

  if (mkdtemp(folder) == NULL) {
    perror("mkdtemp");
    return 1;
  }
  /* Set before the first library call, so that it is in place whenever the library reads it. */
  setenv("TAKTOR_CONFIG_DIR", folder, 1);
  snprintf(song, sizeof song, "%s/song.rcp", folder);
  if (!WriteSong(song)) {
    perror(song);
    return 1;
  }

  CHECK_EQ(TaktorGetAPIVersion(), TAKTOR_API_VERSION);
  /* The client has not been opened yet, so its handle is still unknown. */
  CHECK_EQ(TaktorStatus(client), ERR_BAD_HANDLE);
  CHECK_EQ(TaktorOpen(client, 0), 0);
  CHECK_EQ(TaktorOpen(client, 0), ERR_ALREADY_OPEN);
  CHECK_EQ(TaktorStatus(client), PLAY_STOPPED);
  CHECK_EQ(TaktorGetWord(client, PROP_INTERFACE_LEVEL, &word), 0);
  CHECK_EQ(word, 40);
  CHECK_EQ(TaktorGetWord(client, PROP_SONG_TEMPO, &word), ERR_NO_SONG);
  CHECK_EQ(TaktorPlay(client, ports, 1), ERR_NO_SONG);
  CHECK_EQ(TaktorSetLong(client, PROP_RESET_MASK_A, RESET_GS | RESET_ALL_CONTROLLERS), 0);
  CHECK_EQ(TaktorGetLong(client, PROP_MME_PERIOD_RANGE, &value), 0);
  /* The high word of the range is the longest period; the player's ClampPeriod cuts to it. */
  CHECK_EQ(value >> 16, 15);

  CHECK_EQ(TaktorOutGetNumDevs(client, &count), 0);
  /* The array holds 64 records, so a larger count must not reach the call below. */
  if (count < 1 || count > 64) {
    fprintf(stderr, "device count %d\n", count);
    ++failures;
  } else {
    CHECK_EQ(TaktorOutGetDevCaps(client, records, (uint16_t)(count * sizeof(TaktorDeviceRecord))),
             0);
    /* Two bytes of id and 32 of name, without padding: a C program must see the same layout as the
       library. */
    CHECK_EQ(sizeof(TaktorDeviceRecord), 34);
  }

  /* A failed load leaves the client open, and the next load must succeed. */
  CHECK_EQ(TaktorLoad(client, "/nonexistent/song.rcp"), ERR_FILE_OPEN);
  CHECK_EQ(TaktorLoad(client, song), 0);
  CHECK_EQ(TaktorGetWord(client, PROP_SONG_TEMPO, &word), 0);
  /* This is the tempo byte that WriteSong put at offset 449. */
  CHECK_EQ(word, 120);
  /* For this property the engine stores a pointer, not a 32-bit number, hence the cast. The text
     is compared while the song is still loaded. */
  CHECK_EQ(TaktorGetLong(client, PROP_TITLE, (void*)&title), 0);
  if (title == NULL || memcmp(title, "C header test", 13) != 0) {
    fprintf(stderr, "the title did not come through\n");
    ++failures;
  }
  /* Pausing is accepted from the stopped state, without a play before it. */
  CHECK_EQ(TaktorPause(client), 0);
  CHECK_EQ(TaktorStatus(client), PLAY_PAUSED);
  CHECK_EQ(TaktorStop(client, 1), 0);
  CHECK_EQ(TaktorStatus(client), PLAY_STOPPED);
  CHECK_EQ(TaktorClose(client), 0);
  CHECK_EQ(TaktorStatus(client), ERR_BAD_HANDLE);

  /* The song goes first, since a folder can be removed only when it is empty. */
  remove(song);
  remove(folder);
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("the C header works from C99\n");
  return 0;
}
