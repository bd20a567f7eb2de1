// `taktor-cli devices`: the engine's output device list and where the MIDI Mapper forwards.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/result_text.h"
#include "cli/usage.h"
#include "platform/devices/audio_presence.h"
#include "platform/devices/builtin_synth_device.h"
#include "platform/devices/midi_mapper.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

constexpr char kAlsaSequencer[] = "/dev/snd/seq";

// One line on stderr for each MIDI system that is not there, so that a short list explains
// itself.
void SayWhatIsMissing() {
  struct stat st;
  if (stat(kAlsaSequencer, &st) != 0) {
    std::fprintf(stderr,
                 "taktor-cli devices: no ALSA sequencer (%s is not there): no ALSA MIDI "
                 "ports are listed\n",
                 kAlsaSequencer);
  }
  if (!platform::JackServerRuns()) {
    std::fprintf(stderr,
                 "taktor-cli devices: no JACK server is running: no JACK MIDI ports are "
                 "listed\n");
  }
}

}  // namespace

int RunDevices(const Args& args) {
  if (WantsHelp(args)) {
    return PrintHelp(Command::kDevices);
  }
  if (!args.empty()) {
    return UsageError(Command::kDevices, "takes no arguments ('" + args[0] + "')");
  }
  EngineSession session;
  if (!session.IsOpen()) {
    std::fprintf(stderr, "taktor-cli: the engine did not open: %s\n",
                 ResultText(session.OpenResult()).c_str());
    return 1;
  }
  // The count and the list are two queries; a device that comes or goes in between makes the
  // list refuse its size, and the count is asked again.
  std::vector<TaktorDeviceRecord> records;
  int16_t result = ERR_BAD_PARAMETER;
  for (int attempt = 0; attempt < 3 && result == ERR_BAD_PARAMETER; ++attempt) {
    int16_t count = 0;
    result = TaktorOutGetNumDevs(EngineSession::kClient, &count);
    if (result != 0) {
      break;
    }
    records.assign(count > 0 ? count : 0, TaktorDeviceRecord{});
    if (records.empty()) {
      break;
    }
    result = TaktorOutGetDevCaps(EngineSession::kClient, records.data(),
                                 static_cast<uint16_t>(records.size() * sizeof(records[0])));
  }
  if (result != 0) {
    std::fprintf(stderr, "taktor-cli: the device list failed: %s\n", ResultText(result).c_str());
    return 1;
  }
  SayWhatIsMissing();
  for (const TaktorDeviceRecord& r : records) {
    std::printf("%d\t%s\n", r.id, r.name);
  }
  std::string target = platform::MapperTargetName();
  if (target.empty()) {
    std::printf("MIDI Mapper forwards to no device\n");
  } else {
    std::printf("MIDI Mapper forwards to: %s\n", target.c_str());
  }
  std::printf("Built-in Synth plays: %s\n", platform::BuiltinSynthSoundFonts().Describe().c_str());
  return 0;
}

}  // namespace taktor::cli
