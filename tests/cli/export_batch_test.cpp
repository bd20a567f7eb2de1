// `taktor-cli export SONG... -o DIR/`: a file per song, side by side, a summary of what was
// written and why anything failed, and no file replaced without --force.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Gives the first n bytes, or fewer from a short file. A missing file reads as empty, so the
// comparison fails instead of throwing.
std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.substr(0, n);
}

// The steps share one output folder and must run in this order: the second finds the .mid files
// the first wrote.
TEST(CliExportBatch, EverySongIntoTheFolderWithASummary) {
  const std::string songs = FreshFolder("batch-songs");
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 20, 100)});
  std::vector<std::string> paths;
  for (const char* name : {"one", "two", "three"}) {
    // The outputs take their names from these files, one.rcp becoming one.mid, so each song is
    // copied under a name of its own.
    paths.push_back(songs + "/" + name + ".rcp");
    std::filesystem::copy_file(song.WriteTemp(std::string("batch-") + name), paths.back());
  }
  // Refused in every step, which is why each one exits with 1 even when the three good songs are
  // written.
  const std::string bad = songs + "/bad.rcp";
  std::ofstream(bad) << "no song";
  const std::string out = FreshFolder("batch-out");
  const EnvList env = {{"TAKTOR_CONFIG_DIR", out + "/config"}};
  struct Step {
    const char* what;
    std::vector<std::string> extra;
    int exitCode;
    // Pieces of the summary, each looked for anywhere in the error output.
    std::vector<std::string> said;
    std::string kind;  // the first bytes of every good song's file
  };
  // Without --force the second step writes 0 of 4: three targets exist already and the fourth song
  // is refused.
  const Step steps[] = {
      {"a first batch, one song refused",
       {"-j", "2"},
       1,
       {"export: 3 of 4 songs written to " + out + "/; 1 failed:",
        "  " + bad + ": " + bad + ": refused"},
       "MThd"},
      {"again: nothing replaced",
       {},
       1,
       {"export: 0 of 4 songs written", out + "/one.mid exists (--force replaces it)"},
       "MThd"},
      {"with --force, as WAV files",
       {"--force", "--format", "wav", "-j1"},
       1,
       {"export: 3 of 4 songs written"},
       "RIFF"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), paths.begin(), paths.end());
    // The slash at the end makes the output a folder.
    args.insert(args.end(), {bad, "-o", out + "/"});
    args.insert(args.end(), step.extra.begin(), step.extra.end());
    const CliRun run = RunCli(args, env);
    EXPECT_EQ(run.exitCode, step.exitCode) << run.err;
    for (const std::string& text : step.said) {
      EXPECT_NE(run.err.find(text), std::string::npos) << text << " in: " << run.err;
    }
    const std::string ext = step.kind == "RIFF" ? ".wav" : ".mid";
    for (const char* name : {"one", "two", "three"}) {
      // After the second step this shows that the first step's files still start as MIDI files.
      EXPECT_EQ(Head(out + "/" + name + ext, 4), step.kind) << name;
    }
    // A refused song leaves no file under its output name.
    EXPECT_FALSE(std::filesystem::exists(out + "/bad" + ext));
  }
}

// These are errors of usage, found in the arguments, and exit with 2; a batch in which a song
// fails exits with 1.
TEST(CliExportBatch, SeveralSongsOrItsOptionsNeedAFolder) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 20, 100)});
  const std::string a = song.WriteTemp("batch-a");
  const std::string folder = FreshFolder("batch-usage");
  // The same song given twice already counts as several. The last case does name a folder, so it
  // is the job count of 0 that is refused.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"export", a, a, "-o", folder + "/x.mid"}, "unless -o names a folder (DIR/)"},
      {{"export", a, "-o", folder + "/x.mid", "--force"}, "--force applies to an export into"},
      {{"export", a, "-o", folder + "/x.mid", "-j", "2"}, "--jobs applies to an export into"},
      {{"export", a, "-o", folder + "/", "-j", "0"}, "--jobs wants a number of exports"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args, {{"TAKTOR_CONFIG_DIR", folder + "/config"}});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace taktor::test
