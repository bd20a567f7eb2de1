// A stand-in engine library for the window's start-up tests. It answers as a working engine
// with one device and no song sounds; environment variables make single calls fail, and every
// call but the display's polling is appended as a line to the file named by STANDIN_LOG, so that a
// test sees the order of the calls the player made.
//   STANDIN_OPEN_RESULT          result of TaktorOpen (default 0)
//   STANDIN_DEVICE_FLAGS         value of PROP_DEVICE_FLAGS (default DEV_MME)
//   STANDIN_DEVICE_FLAGS_RESULT  result of reading PROP_DEVICE_FLAGS (default 0)
//   STANDIN_LOAD_RESULT          result of TaktorLoad (default 0)
//   STANDIN_PLAY_RESULT          result of TaktorPlay (default 0)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "taktor/taktor_ex.h"

namespace {

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? static_cast<int>(std::strtol(value, nullptr, 0))
                                              : fallback;
}

void Note(const char* format, unsigned a = 0, unsigned b = 0) {
  const char* path = std::getenv("STANDIN_LOG");
  if (path == nullptr) {
    return;
  }
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, format, a, b);
    std::fputc('\n', file);
    std::fclose(file);
  }
}

int g_state = PLAY_STOPPED;
const char g_title[64] = "Stand-in title";

}  // namespace

extern "C" {

TAKTOR_API uint16_t TaktorGetAPIVersion(void) {
  return 0x0032;
}
TAKTOR_API int16_t TaktorOpen(uint16_t, uint16_t window) {
  Note("Open %u", window != 0);
  return static_cast<int16_t>(EnvInt("STANDIN_OPEN_RESULT", 0));
}
TAKTOR_API int16_t TaktorClose(uint16_t) {
  Note("Close");
  return 0;
}
TAKTOR_API int16_t TaktorLoad(uint16_t, const char*) {
  Note("Load");
  g_state = PLAY_STOPPED;
  return static_cast<int16_t>(EnvInt("STANDIN_LOAD_RESULT", 0));
}
TAKTOR_API int16_t TaktorStop(uint16_t, int16_t) {
  Note("Stop");
  g_state = PLAY_STOPPED;
  return 0;
}
TAKTOR_API int16_t TaktorPlay(uint16_t, const int16_t* ports, int16_t count) {
  Note("Play %u %u", static_cast<unsigned>(count), count > 0 ? static_cast<uint16_t>(ports[0]) : 0);
  const int rc = EnvInt("STANDIN_PLAY_RESULT", 0);
  if (rc == 0) {
    g_state = PLAY_RUNNING;
  }
  return static_cast<int16_t>(rc);
}
TAKTOR_API int16_t TaktorPause(uint16_t) {
  Note("Pause");
  g_state = g_state == PLAY_RUNNING ? PLAY_PAUSED : PLAY_RUNNING;
  return 0;
}
TAKTOR_API int16_t TaktorStatus(uint16_t) {
  return static_cast<int16_t>(g_state);
}
TAKTOR_API int16_t TaktorGetWord(uint16_t, uint16_t id, uint16_t* value) {
  // The measure is polled by every refresh of the display; it would only clutter the log.
  if (id != PROP_CURRENT_MEASURE) {
    Note("GetWord %04x", id);
  }
  switch (id) {
    case PROP_DEVICE_FLAGS:
      *value = static_cast<uint16_t>(EnvInt("STANDIN_DEVICE_FLAGS", DEV_MME));
      return static_cast<int16_t>(EnvInt("STANDIN_DEVICE_FLAGS_RESULT", 0));
    case PROP_MME_PLAY_TIME_PERIOD:
      *value = 10;
      return 0;
    case PROP_SMPU_PARSE_TIME_PERIOD:
      *value = 20;
      return 0;
    case PROP_SONG_TEMPO:
    case PROP_CURRENT_TEMPO:
      *value = 120;
      return 0;
    case PROP_CURRENT_MEASURE:
      *value = 1;
      return 0;
    default:
      *value = 0;
      return ERR_BAD_PROPERTY;
  }
}
TAKTOR_API int16_t TaktorSetWord(uint16_t, uint16_t id, uint16_t value) {
  Note("SetWord %04x %u", id, value);
  return 0;
}
TAKTOR_API int16_t TaktorGetLong(uint16_t, uint16_t id, void* value) {
  if (id == PROP_TITLE || id == PROP_MEMO) {
    *static_cast<const char**>(value) = g_title;
    return 0;
  }
  if (id != PROP_ELAPSED_MS && id != PROP_SONG_LENGTH_MS) {
    Note("GetLong %04x", id);
  }
  uint32_t answer = 0;
  if (id == PROP_MME_PERIOD_RANGE) {
    answer = 1u | (50u << 16);
  }
  if (id == PROP_SMPU_PERIOD_RANGE) {
    answer = 5u | (40u << 16);
  }
  if (id == PROP_SONG_LENGTH_MS) {
    answer = 90000;
  }
  std::memcpy(value, &answer, sizeof answer);
  return 0;
}
TAKTOR_API int16_t TaktorSetLong(uint16_t, uint16_t id, uint32_t value) {
  Note("SetLong %04x %u", id, value);
  return 0;
}
TAKTOR_API int16_t TaktorOutGetNumDevs(uint16_t, int16_t* count) {
  Note("OutGetNumDevs");
  *count = 1;
  return 0;
}
TAKTOR_API int16_t TaktorOutGetDevCaps(uint16_t, TaktorDeviceRecord* records, uint16_t size) {
  Note("OutGetDevCaps %u", size);
  if (size < sizeof(TaktorDeviceRecord)) {
    return ERR_BAD_PARAMETER;
  }
  records[0].id = 3;
  std::snprintf(records[0].name, sizeof records[0].name, "Stand-in Port");
  return 0;
}
}
