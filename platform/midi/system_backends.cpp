/*
 * Loads a library from this library's own folder on first use and looks names up in it; both
 * public functions share one cached result.
 */
#include "platform/midi/system_backends.h"

#include <dlfcn.h>

#include "platform/linux/module_path.h"
#include "platform/log.h"

namespace taktor::platform {
namespace {

const char kAnchor = 0;  // an address inside this library, to find its folder

struct Library {
  void* handle = nullptr;
  std::string error;
};

Library Load() {
  Library library;
  const std::string self = ModulePath(&kAnchor);
  const size_t slash = self.rfind('/');
  // From /a/b.so this gives /a/ plus the name; a bare name leaves dlopen to its search path.
  const std::string path =
      (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) +
      kSystemBackendsLibrary;
  // Clears an older error, so that dlerror below reports on this dlopen.
  dlerror();
  library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle == nullptr) {
    const char* why = dlerror();
    library.error = why != nullptr ? why : path + ": does not load";
    Log(LogLevel::kWarning, "MIDI ports: no ALSA or JACK ports: %s", library.error.c_str());
  }
  return library;
}

const Library& Loaded() {
  // Initialised once even with concurrent first callers; a failed load is kept, not retried.
  static const Library library = Load();
  return library;
}

}  // namespace

void* SystemBackendEntry(const char* name) {
  const Library& library = Loaded();
  if (library.handle == nullptr) {
    return nullptr;
  }
  return dlsym(library.handle, name);
}

std::string SystemBackendsError() {
  return Loaded().error;
}

}  // namespace taktor::platform
