#include "platform/audio/fluid_library.h"

#if defined(TAKTOR_HAVE_FLUIDSYNTH)
#include <dlfcn.h>

namespace taktor::platform {
namespace {

// The library's file as the build found it (its SONAME), then the development link as a
// second chance.
const char* const kLibraryNames[] = {TAKTOR_FLUIDSYNTH_SONAME, "libfluidsynth.so"};

struct Loaded {
  FluidApi api;
  bool ok = false;
  std::string why;
};

Loaded Load() {
  Loaded loaded;
  void* handle = nullptr;
  for (const char* name : kLibraryNames) {
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      break;
    }
  }
  if (handle == nullptr) {
    const char* error = dlerror();
    loaded.why = std::string("FluidSynth cannot be loaded: ") + (error ? error : "not found");
    return loaded;
  }
  // Kept loaded for the life of the process: the synth's threads may run until exit.
#define TAKTOR_FLUID_BIND(name)                                                        \
  loaded.api.name = reinterpret_cast<decltype(loaded.api.name)>(dlsym(handle, #name)); \
  if (loaded.api.name == nullptr) {                                                    \
    loaded.why = "FluidSynth lacks " #name;                                            \
    return loaded;                                                                     \
  }
  TAKTOR_FLUID_FUNCTIONS(TAKTOR_FLUID_BIND)
#undef TAKTOR_FLUID_BIND
  // Looked up among the library's own dependencies, where its OpenMP runtime is.
  loaded.api.omp_set_num_threads =
      reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_num_threads"));
  loaded.ok = true;
  return loaded;
}

}  // namespace

const FluidApi* Fluid(std::string* why) {
  static const Loaded loaded = Load();
  if (!loaded.ok && why != nullptr) {
    *why = loaded.why;
  }
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace taktor::platform
#endif
