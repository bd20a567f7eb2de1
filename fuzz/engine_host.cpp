#include "fuzz/engine_host.h"

#include "engine/engine_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"

namespace taktor::fuzz {

void OpenEngineOnce() {
  static bool opened = [] {
    ScratchFolder();  // the configuration folder first: open reads the engine's settings
    static platform::testing::ManualTime time;
    time.Install();
    static platform::testing::RecordingMidiOut midi(time);
    midi.Install();
    midi.AddDevice("Fuzz A");
    midi.AddDevice("Fuzz B");
    // Warnings about damaged songs come with most inputs; writing them would slow every run.
    platform::SetLogLevel(platform::LogLevel::kError);
    return TaktorOpen(kClient, kWindow) == 0;
  }();
  FUZZ_CHECK(opened, "TaktorOpen on the test doubles");
}

void DropSong() {
  const int16_t r = TaktorLoad(kClient, (ScratchFolder() + "/no-such-song.rcp").c_str());
  FUZZ_CHECK(r == ERR_FILE_OPEN && engine::g_engine.songBlock == nullptr,
             "a load of a missing file leaves no song");
}

}  // namespace taktor::fuzz
