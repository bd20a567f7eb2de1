// What an export leaves on disk: the target replaced only by a complete file, kept as it was after
// a refusal, a bad option or Ctrl-C, and written straight into a pipe given as /dev/stdout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ShortSong() {
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 12, 100)});
  return song.WriteTemp("files-short");
}

TEST(CliExportFiles, AFailedExportLeavesTheTargetAsItWas) {
  const std::string songs = FreshFolder("files-songs");
  const std::string notSong = songs + "/notes.txt";
  Write(notSong, std::string(2000, 'x'));
  const std::string good = ShortSong();
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string song;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"not a song, wav", {}, notSong, "keep.wav"},
      {"not a song, mid", {}, notSong, "keep.mid"},
      {"missing song", {}, songs + "/missing.rcp", "keep.wav"},
      {"not a SoundFont", {"--soundfont", notSong}, good, "keep.wav"},
      {"bad option value", {"--max-minutes", "x"}, good, "keep.mid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = FreshFolder("files-out");
    const std::string target = folder + "/" + c.target;
    Write(target, "precious");
    std::vector<std::string> args = {"export", c.song, "-o", target};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder + "/config"}});
    EXPECT_NE(run.exitCode, 0) << run.err;
    EXPECT_EQ(Read(target), "precious");
    EXPECT_EQ(Names(folder), std::set<std::string>{c.target}) << "a file was left behind";
  }
}

TEST(CliExportFiles, CtrlCDuringAWavExportLeavesTheTargetAsItWas) {
  SongBuilder song;
  // Plays for ever: only the cut ends the render, far beyond the signal.
  song.Track(0).Events({LoopStart(), Note(60, 48, 40, 100), Note(64, 48, 40, 100), LoopEnd(0)});
  const std::string endless = song.WriteTemp("files-endless");
  const std::string folder = FreshFolder("files-signal");
  const std::string target = folder + "/keep.wav";
  Write(target, "precious");
  CliChild child({"export", endless, "-o", target, "--max-minutes", "1440"},
                 {{"TAKTOR_CONFIG_DIR", folder + "/config"}});
  // The render is under way once its temporary file is there.
  bool started = false;
  for (int i = 0; i < 2000 && !started; ++i) {
    for (const std::string& name : Names(folder)) {
      started |= name.rfind(".keep.wav.", 0) == 0;
    }
    if (!started) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_TRUE(started) << "no temporary file beside the target";
  child.Signal(SIGINT);
  const CliRun run = child.Wait();
  EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
  EXPECT_EQ(Read(target), "precious");
  EXPECT_EQ(Names(folder), std::set<std::string>{"keep.wav"});
}

// An export that reaches --max-size fails then, not once it has rendered the rest of the song: a
// song that plays for ever, cut only after a day, fails within moments.
TEST(CliExportFiles, AnExportThatReachesMaxSizeFailsAtOnce) {
  SongBuilder song;
  song.Track(0).Events({LoopStart(), Note(60, 12, 10, 100), Note(64, 12, 10, 100), LoopEnd(0)});
  const std::string endless = song.WriteTemp("files-max-size");
  for (const std::string target : {"keep.wav", "keep.mid"}) {
    SCOPED_TRACE(target);
    const std::string folder = FreshFolder("files-max-size");
    const std::string path = folder + "/" + target;
    Write(path, "precious");
    CliChild child({"export", endless, "-o", path, "--loops", "0", "--max-minutes", "1440",
                    "--max-size", "64K"},
                   {{"TAKTOR_CONFIG_DIR", folder + "/config"}});
    // Only a guard: the whole day would take many minutes to render.
    const CliRun run = child.Wait(60000);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("65536"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_EQ(Read(path), "precious");
    EXPECT_EQ(Names(folder), std::set<std::string>{target}) << "a file was left behind";
  }
}

TEST(CliExportFiles, DevStdoutGetsTheFileThroughThePipe) {
  const std::string good = ShortSong();
  const std::string folder = FreshFolder("files-stdout");
  struct Case {
    std::string extension;
    std::string start;
  };
  for (const Case& c : {Case{".mid", "MThd"}, Case{".wav", "RIFF\xFF\xFF\xFF\xFFWAVE"}}) {
    SCOPED_TRACE(c.extension);
    // The output's name gives the kind; a link named after it leads to the pipe.
    const std::string link = folder + "/out" + c.extension;
    fs::remove(link);
    fs::create_symlink("/dev/stdout", link);
    const CliRun run = RunCli({"export", good, "-o", link}, {{"TAKTOR_CONFIG_DIR", folder}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, c.start.size()), c.start);
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// /dev/stdout by its own name, or a FIFO: --format says the kind the name does not.
TEST(CliExportFiles, ADeviceOrFifoTakesTheKindFromFormat) {
  const std::string good = ShortSong();
  const std::string folder = FreshFolder("files-format");
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder}};
  struct Case {
    std::string format;
    std::string start;
  };
  for (const Case& c : {Case{"mid", "MThd"}, Case{"wav", "RIFF\xFF\xFF\xFF\xFFWAVE"}}) {
    // "-" is standard output, as for other tools.
    for (const char* out : {"/dev/stdout", "-"}) {
      SCOPED_TRACE(c.format + " to " + out);
      const CliRun run = RunCli({"export", good, "-o", out, "--format", c.format}, env);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out.substr(0, c.start.size()), c.start);
    }
  }
  // A FIFO read by the test while the export writes into it.
  const std::string fifo = folder + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CliChild child({"export", good, "-o", fifo, "--format=mid"}, env);
  EXPECT_EQ(Read(fifo).substr(0, 4), "MThd");
  EXPECT_EQ(child.Wait().exitCode, 0);

  struct Refused {
    std::vector<std::string> args;
    std::string error;
  };
  const Refused refused[] = {
      {{"-o", "/dev/stdout"}, "--format mid|wav|flac|ogg|opus must say which: /dev/stdout"},
      {{"-o", folder + "/a.mid", "--format", "wav"}, "--format wav does not match"},
      {{"-o", "/dev/stdout", "--format", "mp3"},
       "--format wants mid, wav, flac, ogg or opus, not 'mp3'"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> args = {"export", good};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const CliRun run = RunCli(args, env);
    EXPECT_EQ(run.exitCode, 2) << r.error;
    EXPECT_NE(run.err.find(r.error), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// The recorder's file on a full disk: the play names the path and the reason and fails.
TEST(CliPlayFiles, ARecordingThatCannotBeWrittenFailsThePlay) {
  const std::string folder = FreshFolder("files-full");
  const CliRun run = RunCli({"play", "--port-a", "MIDI Recorder", ShortSong()},
                            {{"TAKTOR_CONFIG_DIR", folder}, {"TAKTOR_RECORD_OUT", "/dev/full"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("MIDI Recorder: /dev/full: No space left on device"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace taktor::test
