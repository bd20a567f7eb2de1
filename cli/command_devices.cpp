// `taktor-cli devices`: the engine's output device list in id order, which ids are fixed, where
// the MIDI Mapper forwards and what the built-in synth plays.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/result_text.h"
#include "cli/usage.h"
#include "platform/midi/handles/midi_backends.h"
#include "platform/midi/handles/midi_mapper.h"
#include "platform/midi/recorder/midi_recorder_device.h"
#include "platform/midi/synth/builtin_synth_device.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

// One line on stderr for each MIDI system that is not there, so that a short list explains
// itself.
void SayWhatIsMissing() {
  for (const platform::AbsentBackend& absent : platform::AbsentMidiBackends()) {
    std::fprintf(stderr, "taktor-cli devices: %s: no %s MIDI ports are listed\n",
                 absent.reason.c_str(), absent.name.c_str());
  }
}

// One line of the list: the id as --port-a takes it, and the name.
struct Listed {
  long id;
  std::string name;
  bool fixed;  // the same id whatever the system lists
};

std::string IdText(long id) {
  char text[16];
  std::snprintf(text, sizeof text, id >= DEVICE_ID_SMPU1_A ? "0x%lX" : "%ld", id);
  return text;
}

// The program's own devices keep their ids; the S-MPU's ports are shown by the ids of the
// S-MPU, which --port-a and --port-b take as they take the names.
Listed Describe(const TaktorDeviceRecord& r) {
  const std::string name(r.name, strnlen(r.name, sizeof r.name));
  if (strcasecmp(name.c_str(), "S-MPU MIDI Out A Port") == 0) {
    return {DEVICE_ID_SMPU1_A, name, true};
  }
  if (strcasecmp(name.c_str(), "S-MPU MIDI Out B Port") == 0) {
    return {DEVICE_ID_SMPU1_B, name, true};
  }
  const bool own = r.id == DEVICE_ID_MAPPER || name == platform::kBuiltinSynthName ||
                   name == platform::kMidiRecorderName;
  return {r.id, name, own};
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
  std::vector<Listed> listed;
  for (const TaktorDeviceRecord& r : records) {
    listed.push_back(Describe(r));
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Listed& a, const Listed& b) { return a.id < b.id; });
  std::string fixed;
  bool others = false;
  for (const Listed& d : listed) {
    std::printf("%s\t%s\n", IdText(d.id).c_str(), d.name.c_str());
    if (d.fixed) {
      fixed += (fixed.empty() ? "" : ", ") + IdText(d.id);
    } else {
      others = true;
    }
  }
  std::printf("\nIds %s are the same in every run", fixed.c_str());
  if (others) {
    std::printf(
        "; the others follow the system's port order and may differ when devices come or "
        "go");
  }
  std::printf(". Scripts should give a device by its name (--port-a \"NAME\").\n");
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
