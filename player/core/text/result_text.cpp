/*
 * Turns result codes into one-line English messages. ResultText maps a code to its phrase; the
 * other two functions start from that phrase and add detail where the code alone says too little.
 * PlayRefusalText looks at the device ids behind code 4, and LoadRefusalText looks for the
 * system's reason behind ERR_FILE_OPEN.
 */
#include "player/core/text/result_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "taktor/taktor_ex.h"

namespace taktor::player {

std::string ResultText(int16_t code) {
  switch (code) {
    case 0:
      return "ok";
    case ERR_ALREADY_OPEN:
      return "the engine is already open";
    case ERR_BAD_HANDLE:
      return "the engine is not open";
    case ERR_BAD_PARAMETER:
      return "bad parameter";
    case ERR_BAD_PROPERTY:
      return "unknown property";
    case ERR_OUT_OF_RANGE:
      return "value out of range";
    case ERR_PORT_MIX:
      return "S-MPU ports cannot be mixed with other devices";
    case ERR_BAD_POINTER:
      return "bad pointer";
    case ERR_NO_MEMORY:
      return "out of memory";
    case ERR_LOCK_FAILED:
      return "memory could not be locked";
    case ERR_DRIVER_LIBRARY:
      return "S-MPU driver library incomplete";
    case ERR_FILE_OPEN:
      return "cannot open the file";
    case ERR_FILE_READ:
      return "truncated or unreadable file";
    case ERR_NOT_RCP:
      return "not an RCP song file";
    case ERR_BAD_TRACK:
      return "bad track (size or last event invalid)";
    case ERR_NO_SONG:
      return "no song loaded";
    case ERR_TIMER:
      return "the timer could not be started";
    case ERR_RESOURCE:
      return "engine resources missing";
    default:
      break;
  }
  // The offset from the base, 0 to 31, is the number shown: base + 2 ends in "(2)".
  if (code >= ERR_LOAD_LIBRARY_BASE && code < ERR_LOAD_LIBRARY_BASE + 32) {
    return "library load failed (" + std::to_string(code - ERR_LOAD_LIBRARY_BASE) + ")";
  }
  // The MIDI output devices' own codes come through TaktorPlay unchanged.
  const std::string number = " (MIDI device error " + std::to_string(code) + ")";
  switch (code) {
    case 1:
      return "the MIDI device failed" + number;
    case 2:
      return "no such MIDI device" + number;
    case 4:
      return "the MIDI device is in use by another program" + number;
    case 6:
      return "the MIDI device has no driver or is gone" + number;
    case 7:
      return "out of memory for the MIDI device" + number;
    default:
      break;
  }
  return "MIDI device error " + std::to_string(code);
}

std::string PlayRefusalText(int16_t code, const int16_t* ids, int count) {
  // Only code 4 is reworded by device; without the ids there is nothing to tell the cases apart.
  if (code != 4 || ids == nullptr) {
    return ResultText(code);
  }
  int smpu = 0;
  for (int i = 0; i < count; ++i) {
    const int16_t id = ids[i];
    if (id == DEVICE_ID_SMPU1_A || id == DEVICE_ID_SMPU1_B || id == DEVICE_ID_SMPU2_A ||
        id == DEVICE_ID_SMPU2_B) {
      ++smpu;
    }
  }
  // No S-MPU unit among the ids, or no ids at all: the general "in use" text stands.
  if (smpu == 0) {
    return ResultText(code);
  }
  // Some ids are S-MPU units and some are not, for example 1 of 2, so the mix is named as the
  // reason.
  if (smpu != count) {
    return ResultText(ERR_PORT_MIX) + " (MIDI device error 4)";
  }
  return "the S-MPU driver could not open its unit: see Units= and the units' ports in "
         "rdSMPU.ini (MIDI device error 4)";
}

std::string LoadRefusalText(const std::string& path, int16_t code, int openError) {
  std::string text = ResultText(code);
  if (code != ERR_FILE_OPEN) {
    return text;
  }
  // A caller's own error number comes first, since the checks below see the path as it is now, not
  // as it was when opening failed.
  if (openError > 0) {
    return text + ": " + std::strerror(openError);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return text + ": " + std::strerror(errno);
  }
  // stat succeeds on a directory and leaves no error behind, so the matching reason is supplied
  // here.
  if (S_ISDIR(st.st_mode)) {
    return text + ": " + std::strerror(EISDIR);
  }
  // A FIFO, device or socket has no fitting errno either; RefusalText words it from the kind and
  // mode filled in here.
  if (!S_ISREG(st.st_mode)) {
    platform::FileRefusal refusal;
    refusal.kind = platform::FileRefusal::kNotRegular;
    refusal.mode = st.st_mode;
    return text + ": it " + platform::RefusalText(refusal);
  }
  if (::access(path.c_str(), R_OK) != 0) {
    return text + ": " + std::strerror(errno);
  }
  // The path now looks like a readable regular file, so no reason is added.
  return text;
}

}  // namespace taktor::player
