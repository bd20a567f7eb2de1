// Loading libraries by name. An old-style name "NAME.DLL" maps to "libNAME.so"; a bare name is
// looked up beside the module that asks first, then on the system's search path, never in the
// current directory.
#pragma once

#include <cstdint>

namespace taktor::platform {

// Load failures, numbered like the old loader's error results (all below 32).
enum LoadError : uint16_t {
  LOAD_OUT_OF_MEMORY = 0,
  LOAD_FILE_NOT_FOUND = 2,
  LOAD_PATH_NOT_FOUND = 3,
  LOAD_TOO_MANY_FILES = 4,
  LOAD_ACCESS_DENIED = 5,
  LOAD_INVALID_FORMAT = 11,
  LOAD_NOT_A_LIBRARY = 20,
  LOAD_INIT_FAILED = 21,
  LOAD_UNKNOWN = 22,  // a failure no old code describes
};

struct LoadResult {
  void* handle;    // null on failure
  uint16_t error;  // one of LoadError when handle is null
};

// `anchor` is any address inside the calling module; its folder is searched first.
LoadResult LoadLibraryByName(const char* name, const void* anchor);
void* GetProcAddress(void* handle, const char* name);
void FreeLibrary(void* handle);
// "rdSMPU.DLL" -> "librdSMPU.so"; other names are returned unchanged.
const char* MapLibraryName(const char* name, char* buffer, uint32_t size);

}  // namespace taktor::platform
