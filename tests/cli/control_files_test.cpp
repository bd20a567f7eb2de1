// The control files a song names, through taktor-cli: listed by info, sent in exports unless
// --no-control-files leaves them out, and a missing one a warning only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tests/support/data_set.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Data sets in the file, all tracks.
size_t DataSets(const std::string& mid) {
  SmfFile file;
  std::string error;
  EXPECT_TRUE(ReadSmfFile(mid, &file, &error)) << error;
  size_t n = 0;
  for (const auto& track : file.tracks) {
    for (const SmfEvent& e : track) {
      n += IsDataSet(e.message) ? 1 : 0;
    }
  }
  return n;
}

TEST(CliControlFiles, InfoListsThemExportSendsThemAndTheSwitchLeavesThemOut) {
  const std::string folder = FreshFolder("cli-control-files");
  ControlFileBuilder(ControlKind::kCm6).WriteIn(folder, "la.cm6");
  SongBuilder song;
  song.Cm6File("LA.CM6").GsdFile("MISSING.GSD");
  song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
  const std::string path = WriteFileAt(folder + "/song.rcp", song.Build());
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder}};

  const CliRun info = RunCli({"info", path}, env);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("  control:   CM6 LA.CM6 (port A): found\n"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("  control:   GSD MISSING.GSD (port A): not found\n"), std::string::npos)
      << info.out;

  const CliRun sent = RunCli({"export", path, "-o", folder + "/sent.mid"}, env);
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_NE(sent.err.find("control file MISSING.GSD (GSD, port A) is not in the song's folder"),
            std::string::npos)
      << sent.err;
  // The CM6 file alone: its reset and its images.
  EXPECT_GT(DataSets(folder + "/sent.mid"), 60u);

  const CliRun left =
      RunCli({"export", path, "-o", folder + "/left.mid", "--no-control-files"}, env);
  ASSERT_EQ(left.exitCode, 0) << left.err;
  EXPECT_EQ(left.err.find("control file"), std::string::npos) << left.err;
  EXPECT_EQ(DataSets(folder + "/left.mid"), 0u);

  const CliRun help = RunCli({"play", "--help"}, env);
  EXPECT_NE(help.out.find("--no-control-files"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace taktor::test
