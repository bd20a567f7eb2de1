// FluidSynth, loaded when the built-in synth or a render first needs it (dlopen), so that the
// programs that never make a sound (info, .mid export, device lists without the synth) load
// neither FluidSynth nor the audio, window and codec libraries behind it.
#pragma once

#if defined(TAKTOR_HAVE_FLUIDSYNTH)
#include <fluidsynth.h>

#include <string>

namespace taktor::platform {

// The functions of FluidSynth this program calls.
#define TAKTOR_FLUID_FUNCTIONS(X)          \
  X(fluid_set_log_function)                \
  X(fluid_is_soundfont)                    \
  X(new_fluid_settings)                    \
  X(delete_fluid_settings)                 \
  X(fluid_settings_setnum)                 \
  X(fluid_settings_setint)                 \
  X(fluid_settings_setstr)                 \
  X(new_fluid_synth)                       \
  X(delete_fluid_synth)                    \
  X(fluid_synth_sfload)                    \
  X(fluid_synth_system_reset)              \
  X(fluid_synth_noteon)                    \
  X(fluid_synth_noteoff)                   \
  X(fluid_synth_key_pressure)              \
  X(fluid_synth_cc)                        \
  X(fluid_synth_program_change)            \
  X(fluid_synth_channel_pressure)          \
  X(fluid_synth_pitch_bend)                \
  X(fluid_synth_sysex)                     \
  X(fluid_synth_set_gain)                  \
  X(fluid_synth_set_channel_type)          \
  X(fluid_synth_get_program)               \
  X(fluid_synth_set_reverb_group_roomsize) \
  X(fluid_synth_set_reverb_group_damp)     \
  X(fluid_synth_set_reverb_group_width)    \
  X(fluid_synth_set_reverb_group_level)    \
  X(fluid_synth_set_chorus_group_nr)       \
  X(fluid_synth_set_chorus_group_level)    \
  X(fluid_synth_set_chorus_group_speed)    \
  X(fluid_synth_set_chorus_group_depth)    \
  X(fluid_synth_write_s16)                 \
  X(fluid_synth_write_float)               \
  X(fluid_synth_get_active_voice_count)    \
  X(new_fluid_audio_driver)                \
  X(delete_fluid_audio_driver)

struct FluidApi {
// `name` is the member's own name, which takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TAKTOR_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  TAKTOR_FLUID_FUNCTIONS(TAKTOR_FLUID_POINTER)
#undef TAKTOR_FLUID_POINTER
  // OpenMP's team size for the calling thread, where FluidSynth renders in parallel through
  // OpenMP; null where it does not.
  void (*omp_set_num_threads)(int) = nullptr;
};

// FluidSynth's functions, the library loaded at the first call (once per process); null when it
// cannot be loaded or lacks a function, with the reason in `why` when that is not null.
const FluidApi* Fluid(std::string* why = nullptr);

}  // namespace taktor::platform
#endif
