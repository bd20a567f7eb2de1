// `taktor-cli export --start T --end T`: the .mid begins with the chase at tick 0 and goes on
// with exactly the song's messages from the point; a .wav between two times lasts as long as
// they lie apart; positions the song does not reach or cannot parse are refused.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "tests/cli/smf_timing.h"
#include "tests/processes/cli_process.h"
#include "tests/support/channel_model.h"
#include "tests/support/chase_songs.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::test {
namespace {

// Runs the export command on generated songs and checks what `--start` and `--end` do to the
// result. The MIDI test exports the song once whole and once from a measure, then splits the
// second file into chase and song by counting backwards from its end. The song part must repeat
// the whole file's messages at a constant tick offset, and the chase must leave the channels in
// the state that the skipped messages would have. The other tests compare WAV durations with the
// requested span, and exit codes and error texts for refused positions.
struct Exported {
  CliRun run;
  SmfFile file;
};

// The folder serves both as output place and as configuration directory. `file` is filled only
// when the run succeeds, so callers check `run.exitCode` before they use it.
Exported ExportMid(const std::string& song, const std::string& name,
                   const std::vector<std::string>& options) {
  const std::string folder = FreshFolder(name);
  const std::string out = folder + "/out.mid";
  std::vector<std::string> args = {
      "export", song, "-o", out, "--merge-ports", "--loops", std::to_string(kChaseSongLoopPasses)};
  args.insert(args.end(), options.begin(), options.end());
  Exported e;
  e.run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
  std::string error;
  if (e.run.exitCode == 0) {
    EXPECT_TRUE(ReadSmfFile(out, &e.file, &error)) << error;
  }
  return e;
}

// A note-on with velocity 0 counts as a release too: 90 3C 00 is one, 90 3C 40 is not.
bool IsNoteOff(const std::vector<uint8_t>& m) {
  return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}

// A track's messages without the release of the notes still sounding at its end.
std::vector<TimedMessage> WithoutEndRelease(std::vector<TimedMessage> messages) {
  // The tick is fixed before anything is removed, so releases at earlier ticks stay. With
  // note-offs at 90, 96 and 96, only the two at 96 go.
  const uint32_t end = messages.empty() ? 0 : messages.back().tick;
  while (!messages.empty() && messages.back().tick == end && IsNoteOff(messages.back().bytes)) {
    messages.pop_back();
  }
  return messages;
}

TEST(CliExportStart, MidBeginsWithTheChaseThenTheSongFromTheMeasure) {
  const std::string song = ChaseSong().WriteTemp("cli-export-start");
  const Exported whole = ExportMid(song, "cli-export-start-whole", {});
  ASSERT_EQ(whole.run.exitCode, 0) << whole.run.err;
  for (uint32_t measure : {3u, 6u}) {
    SCOPED_TRACE("measure " + std::to_string(measure));
    // Measures count from 1, so measure 3 lies two measure lengths into the song.
    const uint32_t point = 1 + (measure - 1) * kChaseMeasureSteps;  // song tick = output tick
    const Exported from = ExportMid(song, "cli-export-start-" + std::to_string(measure),
                                    {"--start", "bar:" + std::to_string(measure)});
    ASSERT_EQ(from.run.exitCode, 0) << from.run.err;
    for (int track = 1; track <= 2; ++track) {
      SCOPED_TRACE("track " + std::to_string(track));
      const int port = track - 1;
      const auto all = WithoutEndRelease(Messages(whole.file, track));
      const auto started = Messages(from.file, track);
      const auto part = WithoutEndRelease(started);
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(started.front().tick, 0u) << "the chase begins the file";
      // A message exactly on the point belongs to the song, not to the chase.
      size_t songMessages = 0;
      for (const TimedMessage& m : all) {
        songMessages += m.tick >= point ? 1 : 0;
      }
      // The sizes are unsigned, so without this check the subtraction below could wrap.
      ASSERT_GE(part.size(), songMessages);
      const size_t chase = part.size() - songMessages;
      // The first pair sets the offset that all later pairs must share. Widening to 64 bits keeps
      // the difference of two unsigned ticks from wrapping.
      const int64_t shift = int64_t{all[all.size() - songMessages].tick} - part[chase].tick;
      for (size_t i = 0; i < songMessages; ++i) {
        const TimedMessage& a = all[all.size() - songMessages + i];
        const TimedMessage& b = part[chase + i];
        EXPECT_EQ(a.bytes, b.bytes) << "song message " << i;
        EXPECT_EQ(int64_t{a.tick} - b.tick, shift) << "song message " << i;
      }
      // One model takes all that the whole export sends before the point, the other only the
      // chase. Equal end states are enough; the chase may use fewer messages.
      ChannelModel played, chased;
      for (size_t i = 0; i + songMessages < all.size(); ++i) {
        played.Take(port, all[i].bytes);
      }
      for (size_t i = 0; i < chase; ++i) {
        chased.Take(port, part[i].bytes);
      }
      EXPECT_EQ(chased.ExclusivesOf(port), played.ExclusivesOf(port));
      for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(chased.channels[port][channel].Describe(),
                  played.channels[port][channel].Describe())
            << "channel " << channel + 1;
      }
    }
  }
}

double WavSeconds(const std::string& path) {
  // libsndfile wants the format field zeroed before it opens a file for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << path;
  if (f == nullptr) {
    return 0;
  }
  sf_close(f);
  return static_cast<double>(info.frames) / info.samplerate;
}

TEST(CliExportStart, WavBetweenTwoTimesLastsTheirDistance) {
  // 120 beats a minute, a note every half second for 20 seconds, a measure every 2 seconds.
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  std::vector<Event> notes;
  for (int n = 0; n < 40; ++n) {
    notes.push_back(Note(static_cast<uint8_t>(60 + n % 12), 48, 20, 100));
    // A measure closes after notes 3, 7, 11 and so on, so `bar:3` begins after eight notes, at 4
    // seconds.
    if (n % 4 == 3) {
      notes.push_back(MeasureEnd());
    }
  }
  song.Track(0).Channel(0).Events(notes);
  const std::string path = song.WriteTemp("cli-export-start-wav");
  const std::string folder = FreshFolder("cli-export-start-wav");
  const struct {
    std::vector<std::string> options;
    double seconds;
  } cases[] = {{{"--start", "0:05", "--end", "0:08"}, 3.0},
               {{"--start", "0:12.5"}, 20.0 - 12.5},
               {{"--end", "bar:3"}, 4.0}};  // 4/4: a measure lasts two seconds
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = folder + "/out" + std::to_string(n++) + ".wav";
    std::vector<std::string> args = {"export", path, "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The synth's release after the last note adds its tail.
    const double seconds = WavSeconds(out);
    // For the first case this accepts 2.95 to 4.5 seconds.
    EXPECT_GE(seconds, c.seconds - 0.05) << out;
    EXPECT_LE(seconds, c.seconds + 1.5) << out;
  }
}

TEST(CliExportStart, PositionsTheSongDoesNotReachOrThatDoNotParseAreRefused) {
  const std::string song = ChaseSong().WriteTemp("cli-export-start-refused");
  const std::string folder = FreshFolder("cli-export-start-refused");
  // Exit code 1 marks positions that parse but do not fit the song or each other; 2 marks text
  // that is no valid position, such as 75 seconds or measure 0.
  const struct {
    std::vector<std::string> options;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"--start", "bar:40"}, 1, "the song ends before --start"},
      {{"--start", "bar:4", "--end", "bar:3"}, 1, "--end must lie after --start"},
      {{"--start", "1:75"}, 2, "--start wants a time as m:ss"},
      {{"--end", "bar:0"}, 2, "--end wants a time as m:ss"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"export", song, "-o", folder + "/x.mid", "--loops", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace taktor::test
