// A run of taktor-cli reads its settings files once each, however many keys it asks for: the
// engine's, the player's and the devices' files, whether they are there or not (a missing name
// is looked for in the folder under other spellings). A verbose run names every file it reads.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// How often the run's verbose lines say that it read (or did not find) each settings file.
std::map<std::string, int> SettingsReads(const std::string& err) {
  std::map<std::string, int> reads;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    for (const std::string said : {"read the settings file ", "no settings file "}) {
      const size_t at = line.find(said);
      if (at == std::string::npos) {
        continue;
      }
      std::string path = line.substr(at + said.size());
      path = path.substr(0, path.find(' '));
      ++reads[path.substr(path.rfind('/') + 1)];
    }
  }
  return reads;
}

TEST(CliSettings, ARunReadsEachSettingsFileOnce) {
  SongBuilder song;
  song.Title("Short").Timebase(48).Tempo(250);
  song.Track(0).Events({Note(60, 12, 10, 100)});
  const std::string path = song.WriteTemp("settings-reads");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> read;  // files the run must have asked for
  };
  const Case cases[] = {
      {"export", {"export", path, "-o", "OUT/out.mid"}, {"Taktor.ini", "TaktorEx.ini"}},
      {"play",
       {"play", "--port-a", "MIDI Recorder", "--port-b", "MIDI Recorder", path},
       {"Taktor.ini", "TaktorEx.ini", "platform.ini"}},
      {"devices", {"devices"}, {"TaktorEx.ini", "platform.ini"}},
  };
  for (const bool present : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (present ? ", files there" : ", no files"));
      const std::string dir = FreshFolder("settings-reads");
      if (present) {
        std::ofstream(dir + "/Taktor.ini") << "[Settings]\r\n";
        std::ofstream(dir + "/TaktorEx.ini") << "[TaktorExDefault]\r\nMMEPlayTimePeriod=2\r\n";
        std::ofstream(dir + "/platform.ini") << "[MIDI Ports]\nClientName=Taktor\n";
      }
      std::vector<std::string> args = {"--verbose"};
      for (const std::string& a : c.args) {
        args.push_back(a.rfind("OUT/", 0) == 0 ? dir + a.substr(3) : a);
      }
      const CliRun run =
          RunCli(args, {{"TAKTOR_CONFIG_DIR", dir}, {"TAKTOR_RECORD_OUT", dir + "/recording.mid"}});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::map<std::string, int> reads = SettingsReads(run.err);
      for (const std::string& file : c.read) {
        EXPECT_EQ(reads.count(file), 1u) << file << " was not read:\n" << run.err;
      }
      for (const auto& [file, times] : reads) {
        EXPECT_EQ(times, 1) << file << " read " << times << " times:\n" << run.err;
      }
    }
  }
}

}  // namespace
}  // namespace taktor::test
