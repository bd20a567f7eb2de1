#include "platform/audio/audio_quiet.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

#include "platform/log.h"
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
#include "platform/audio/fluid_library.h"
#endif

namespace taktor::platform {
namespace {

std::atomic<int> g_quietProbes{0};

#if defined(TAKTOR_HAVE_FLUIDSYNTH)
// Messages already said, by hash; a full table says nothing new (a flood of distinct errors is
// noise as well).
constexpr int kRemembered = 32;
std::mutex g_saidMutex;
size_t g_said[kRemembered];
int g_saidCount = 0;

bool FirstTime(const char* message) {
  const size_t hash = std::hash<std::string>{}(message);
  std::lock_guard<std::mutex> lock(g_saidMutex);
  for (int i = 0; i < g_saidCount; ++i) {
    if (g_said[i] == hash) {
      return false;
    }
  }
  if (g_saidCount == kRemembered) {
    return false;
  }
  g_said[g_saidCount++] = hash;
  return true;
}

std::string g_probeMessage;  // FluidSynth's last error while a probe ran (under g_saidMutex)

void SynthLog(int level, const char* message, void*) {
  if (message == nullptr) {
    return;
  }
  const bool error = level == FLUID_PANIC || level == FLUID_ERR;
  if (g_quietProbes.load(std::memory_order_acquire) > 0) {
    // The reason a driver did not open: kept for the caller, and there for --verbose.
    if (error) {
      std::lock_guard<std::mutex> lock(g_saidMutex);
      g_probeMessage = message;
    }
    Log(LogLevel::kDebug, "Built-in Synth: %s", message);
    return;
  }
  if (!error) {
    Log(level == FLUID_WARN ? LogLevel::kInfo : LogLevel::kDebug, "Built-in Synth: %s", message);
  } else if (FirstTime(message)) {
    Log(LogLevel::kError, "Built-in Synth: %s", message);
  }
}
#endif

// alsa-lib's error handler (snd_lib_error_handler_t), set through the library FluidSynth has
// loaded: this library does not link alsa-lib, and where it is not loaded nothing of it speaks.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
constexpr const char* kAlsaLibrary = "libasound.so.2";

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SetAlsaErrorHandler(AlsaErrorHandler handler) {
  void* alsa = dlopen(kAlsaLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (alsa == nullptr) {
    return;
  }
  using Setter = int (*)(AlsaErrorHandler);
  if (const auto set = reinterpret_cast<Setter>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(handler);
  }
  dlclose(alsa);  // gives back the reference the look-up took; the library stays
}

}  // namespace

std::string TakeProbeMessage() {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  std::lock_guard<std::mutex> lock(g_saidMutex);
  std::string message;
  message.swap(g_probeMessage);
  return message;
#else
  return {};
#endif
}

void RouteSynthLog() {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  const FluidApi* fluid = Fluid();
  if (fluid == nullptr) {
    return;  // no synth, nothing to route
  }
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    fluid->fluid_set_log_function(level, SynthLog, nullptr);
  }
#endif
}

QuietAudioProbe::QuietAudioProbe() {
  // A JACK client that finds no server would start one (jackd with its default driver, which
  // prints pages and may take the sound card). Any value of the variable forbids it; a user's
  // own setting stays.
  setenv("JACK_NO_START_SERVER", "1", 0);
  if (g_quietProbes.fetch_add(1, std::memory_order_acq_rel) == 0) {
    SetAlsaErrorHandler(QuietAlsa);
  }
}

QuietAudioProbe::~QuietAudioProbe() {
  if (g_quietProbes.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    SetAlsaErrorHandler(nullptr);  // alsa-lib's own handler again
  }
}

}  // namespace taktor::platform
