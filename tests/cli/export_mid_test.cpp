// `taktor-cli export ... -o OUT.mid`: what the Standard MIDI File holds, read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/smf_timing.h"
#include "tests/processes/cli_process.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Exported {
  CliRun run;
  SmfFile file;
};

Exported Export(const std::string& song, const std::string& name,
                const std::vector<std::string>& options = {}) {
  std::string folder = FreshFolder(name);
  std::string out = folder + "/out.mid";
  std::vector<std::string> args = {"export", song, "-o", out};
  args.insert(args.end(), options.begin(), options.end());
  Exported e;
  e.run = RunCli(args, {{"TAKTOR_CONFIG_DIR", folder}});
  std::string error;
  if (e.run.exitCode == 0) {
    EXPECT_TRUE(ReadSmfFile(out, &e.file, &error)) << error;
  }
  return e;
}

// Microseconds per tick as playback times them for relative tempo `ratio` (exact).
double UsPerTick(int ratio, int tempo, int timebase) {
  return 3840000000.0 / (std::max(512, ratio * tempo) * timebase);
}

std::vector<std::pair<uint32_t, Bytes>> TickedMessages(const SmfFile& file, int track) {
  std::vector<std::pair<uint32_t, Bytes>> out;
  for (const TimedMessage& m : Messages(file, track)) {
    out.push_back({m.tick, m.bytes});
  }
  return out;
}

const SmfEvent* FirstEvent(const SmfFile& file, int track) {
  return file.tracks.at(track).empty() ? nullptr : &file.tracks.at(track).front();
}

TEST(CliExportMid, WritesEachPortsMessagesAtTheirTicks) {
  SongBuilder song;
  song.Title("Two Ports").Timebase(48).Tempo(120);
  song.Track(0).Channel(0x00).Events(
      {Note(60, 24, 12, 100), ControlChange(10, 64, 24), Note(64, 24, 30, 80)});
  song.Track(1).Channel(0x12).Events({Note(67, 48, 10, 70)});
  Exported e = Export(song.WriteTemp("two-ports"), "mid-two-ports", {"--merge-ports"});
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;

  EXPECT_EQ(e.file.format, 1);
  EXPECT_EQ(e.file.division, 48);
  ASSERT_EQ(e.file.tracks.size(), 3u);  // conductor, port A, port B

  // The earliest track starts at step 1; a note-off is a note-on of velocity 0.
  using M = std::vector<std::pair<uint32_t, Bytes>>;
  EXPECT_EQ(TickedMessages(e.file, 1), (M{{1, {0x90, 60, 100}},
                                          {13, {0x90, 60, 0}},
                                          {25, {0xB0, 10, 64}},
                                          {49, {0x90, 64, 80}},
                                          {79, {0x90, 64, 0}}}));
  EXPECT_EQ(TickedMessages(e.file, 2), (M{{1, {0x92, 67, 70}}, {11, {0x92, 67, 0}}}));

  for (int track = 1; track <= 2; ++track) {
    const SmfEvent* port = FirstEvent(e.file, track);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->meta);
    EXPECT_EQ(port->metaType, 0x21);
    EXPECT_EQ(port->metaData, Bytes{static_cast<uint8_t>(track - 1)});
    EXPECT_EQ(port->tick, 0u);
    const auto& events = e.file.tracks[track];
    auto trackName = std::find_if(events.begin(), events.end(), [](const SmfEvent& ev) {
      return ev.meta && ev.metaType == 0x03;
    });
    ASSERT_NE(trackName, events.end());
    EXPECT_EQ(std::string(trackName->metaData.begin(), trackName->metaData.end()),
              track == 1 ? "Port A" : "Port B");
  }
  auto& conductor = e.file.tracks[0];
  auto name = std::find_if(conductor.begin(), conductor.end(),
                           [](const SmfEvent& ev) { return ev.meta && ev.metaType == 0x03; });
  ASSERT_NE(name, conductor.end());
  EXPECT_EQ(std::string(name->metaData.begin(), name->metaData.end()), "Two Ports");
}

TEST(CliExportMid, TempoMapFollowsPlaybackTickByTick) {
  const int tempo = 100;
  const int timebase = 48;
  SongBuilder song;
  song.Timebase(timebase).Tempo(tempo);
  // At once to 200 %, at once back to 100 %, then gradually to 150 % in steps of 2.
  song.Track(0).Events({Tempo(128, 10), Tempo(64, 10), Tempo(96, 40, 2), Note(60, 1, 1, 100)});
  Exported e = Export(song.WriteTemp("tempo-map"), "mid-tempo-map");
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;

  // The exact quarter note, 3,840,000,000 / (ratio x tempo) us, rounded to the nearest.
  auto quarter = [&](int ratio) {
    return static_cast<uint32_t>(std::llround(3840000000.0 / (ratio * tempo)));
  };
  std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0, quarter(64)}, {1, quarter(128)}, {11, quarter(64)}};
  // The gradual change moves one step on each tick after its record's tick (21).
  for (int i = 1; i <= 16; ++i) {
    expected.push_back({21 + i, quarter(64 + 2 * i)});
  }
  std::vector<std::pair<uint32_t, uint32_t>> actual;
  for (const TempoEvent& t : TempoEvents(e.file)) {
    actual.push_back({t.tick, t.usPerQuarter});
  }
  EXPECT_EQ(actual, expected);
}

TEST(CliExportMid, SongTextsBecomeMetaEventsOfTheConductorTrack) {
  SongBuilder song;
  song.Title("\x83\x65\x83\x58\x83\x67 title").MemoLine(0, "first line").MemoLine(2, "third");
  song.Track(0).Events({Note(60, 24, 12, 100)});
  Exported e = Export(song.WriteTemp("texts"), "mid-texts");
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
  std::vector<std::pair<uint8_t, std::string>> metas;
  for (const SmfEvent& ev : e.file.tracks.at(0)) {
    if (ev.meta && (ev.metaType == 0x01 || ev.metaType == 0x03)) {
      metas.push_back({ev.metaType, std::string(ev.metaData.begin(), ev.metaData.end())});
    }
  }
  // The song's own bytes, each memo line on its own, the empty line between kept.
  EXPECT_EQ(metas,
            (std::vector<std::pair<uint8_t, std::string>>{{0x03, "\x83\x65\x83\x58\x83\x67 title"},
                                                          {0x01, "first line"},
                                                          {0x01, ""},
                                                          {0x01, "third"}}));
}

TEST(CliExportMid, TemposSlowerThanATempoEventHoldsAreWrittenAsTheSlowest) {
  struct Case {
    int tempo, timebase;
  };
  for (const Case c : {Case{2, 48}, Case{3, 96}, Case{4, 48}, Case{30, 48}}) {
    SCOPED_TRACE(c.tempo);
    SongBuilder song;
    song.Timebase(static_cast<uint8_t>(c.timebase)).Tempo(static_cast<uint8_t>(c.tempo));
    song.Track(0).Events({Note(60, 2, 1, 100)});
    Exported e = Export(song.WriteTemp("slow"), "mid-slow");
    ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
    const std::vector<TempoEvent> tempos = TempoEvents(e.file);
    ASSERT_FALSE(tempos.empty());
    // A whole number of beats a minute is written as its own quarter (30 as 2000000, not as
    // the 1999968 of 48 ticks of 41666 µs).
    const uint64_t exact = 60000000u / c.tempo;
    EXPECT_EQ(tempos.front().usPerQuarter, std::min<uint64_t>(exact, 0xFFFFFF));
  }
}

// A header of timebase 0 plays with ticks of timebase 1; a file's division cannot be 0.
TEST(CliExportMid, TimebaseZeroIsWrittenAsOneTickPerQuarter) {
  SongBuilder song;
  song.Timebase(0).Tempo(120);
  song.Track(0).Events({Note(60, 2, 1, 100)});
  Exported e = Export(song.WriteTemp("timebase-zero"), "mid-timebase-zero");
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
  EXPECT_EQ(e.file.division, 1);
  const std::vector<TempoEvent> tempos = TempoEvents(e.file);
  ASSERT_FALSE(tempos.empty());
  EXPECT_EQ(tempos.front().usPerQuarter, 60000000u / 120);
}

TEST(CliExportMid, ResetPreRollComesBeforeTheSongOnlyWhenAsked) {
  const int tempo = 120;
  const int timebase = 48;
  SongBuilder song;
  song.Timebase(timebase).Tempo(tempo);
  song.Track(0).Events({Note(60, 24, 12, 100)});
  std::string path = song.WriteTemp("pre-roll");
  const Bytes gm = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  const Bytes gs = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  const Bytes allControllers = {0xB0, 0x79, 0x00};

  struct Case {
    std::vector<std::string> flags;
    bool gm, gs, all;
    int preRollMs;  // the pauses after GM, GS and the controller and volume blocks
  };
  const std::vector<Case> cases = {
      {{}, false, false, false, 10 + 10},
      {{"--gs"}, false, true, false, 300 + 10},
      {{"--gm", "--gs"}, true, true, false, 300 + 300 + 10},
      {{"--all-controllers"}, false, false, true, 10 + 10},
  };
  Exported plain = Export(path, "mid-pre-roll-none", {"--merge-ports"});
  ASSERT_EQ(plain.run.exitCode, 0) << plain.run.err;
  auto plainMessages = TickedMessages(plain.file, 1);
  ASSERT_EQ(plainMessages.size(), 2u);
  EXPECT_EQ(plainMessages[0].second, (Bytes{0x90, 60, 100}));

  const double us = UsPerTick(64, tempo, timebase);
  for (const Case& c : cases) {
    for (bool resetsFlag : {true, false}) {
      if (!resetsFlag && c.flags.empty()) {
        continue;
      }
      // A reset named on its own asks for the pre-roll as --resets does.
      std::vector<std::string> flags = c.flags;
      if (resetsFlag) {
        flags.insert(flags.begin(), "--resets");
      }
      SCOPED_TRACE(testing::PrintToString(flags));
      flags.push_back("--merge-ports");
      Exported e = Export(path, "mid-pre-roll", flags);
      ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
      ASSERT_EQ(e.file.tracks.size(), 2u) << "port B is unused";
      auto messages = TickedMessages(e.file, 1);
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.front(), (std::pair<uint32_t, Bytes>{0, {0xB0, 0x07, 0x00}}));
      auto has = [&](const Bytes& m) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& tm) { return tm.second == m; });
      };
      EXPECT_EQ(has(gm), c.gm);
      EXPECT_EQ(has(gs), c.gs);
      EXPECT_EQ(has(allControllers), c.all);
      // Every channel's volume comes back up to 127 at the end of the pre-roll.
      const auto volumeTick = static_cast<uint32_t>(std::llround((c.preRollMs - 10) * 1000 / us));
      for (int ch = 0; ch < 16; ++ch) {
        Bytes up = {static_cast<uint8_t>(0xB0 | ch), 0x07, 0x7F};
        auto found = std::find_if(messages.begin(), messages.end(),
                                  [&](const auto& tm) { return tm.second == up; });
        ASSERT_NE(found, messages.end()) << "channel " << ch;
        EXPECT_EQ(found->first, volumeTick);
      }
      // The song follows the pre-roll's end by the tick playback takes to start it.
      const auto preRollTicks = static_cast<uint32_t>(std::llround(c.preRollMs * 1000 / us));
      ASSERT_GE(messages.size(), 2u);
      auto note = messages[messages.size() - 2];
      EXPECT_EQ(note.second, (Bytes{0x90, 60, 100}));
      EXPECT_EQ(note.first, plainMessages[0].first + preRollTicks + 1);
    }
  }
}

TEST(CliExportMid, MaxMinutesCutsAndReleasesEverySoundingNote) {
  const int tempo = 30;
  const int timebase = 48;
  SongBuilder song;
  song.Timebase(timebase).Tempo(tempo);
  std::vector<Event> events;
  for (int i = 0; i < 20; ++i) {
    events.push_back(Note(static_cast<uint8_t>(60 + i % 5), 96, 250, 100));  // 4 s apart, 10 s long
  }
  song.Track(0).Events(events);
  song.Track(1).Channel(0x11).Events({Note(40, 1, 255, 100), Note(41, 250, 255, 100)});
  Exported e =
      Export(song.WriteTemp("long-notes"), "mid-cut", {"--max-minutes", "0.1", "--merge-ports"});
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
  ASSERT_EQ(e.file.tracks.size(), 3u);

  double cutMs = 0.1 * 60000;
  double tickMs = UsPerTick(64, tempo, timebase) / 1000.0;
  for (int track = 1; track <= 2; ++track) {
    std::map<std::pair<int, int>, int> sounding;
    std::vector<TimedMessage> messages = Messages(e.file, track);
    ASSERT_FALSE(messages.empty());
    for (const TimedMessage& m : messages) {
      // Within half a millisecond: the file's tempo is playback's exact 30 beats a minute.
      EXPECT_LE(m.timeMs, cutMs + tickMs + 0.5);
      if ((m.bytes[0] & 0xF0) == 0x90) {
        sounding[{m.bytes[0] & 0x0F, m.bytes[1]}] += m.bytes[2] ? 1 : -1;
      }
    }
    for (const auto& [note, count] : sounding) {
      EXPECT_EQ(count, 0) << "track " << track << " key " << note.second;
    }
    EXPECT_GE(messages.back().timeMs, cutMs - tickMs) << "the release comes at the cut";
  }
}

// An export makes no sound and opens no device: the synth's library and the audio libraries
// behind it stay unloaded, and so do the MIDI back ends' library, the system's MIDI libraries
// and the S-MPU driver; a device list loads the back ends (the dynamic loader lists every file
// it opens under LD_DEBUG=files).
TEST(CliExportMid, LoadsNoSynthOrDeviceLibrary) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Channel(0).Events({Note(60, 24, 12, 100)});
  const std::string folder = FreshFolder("mid-libraries");
  const CliRun run = RunCli({"export", song.WriteTemp("libraries"), "-o", folder + "/out.mid"},
                            {{"TAKTOR_CONFIG_DIR", folder}, {"LD_DEBUG", "files"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_NE(run.err.find("libTaktorPlatform"), std::string::npos) << "the loader listed nothing";
  for (const char* library : {"libfluidsynth", "libpulse", "libSDL2", "libX11", "libTaktorBackends",
                              "librtmidi", "libjack", "libasound", "libdb-", "librdSMPU"}) {
    EXPECT_EQ(run.err.find(library), std::string::npos) << library << " was loaded";
  }
  const CliRun list = RunCli({"devices"}, {{"TAKTOR_CONFIG_DIR", folder}, {"LD_DEBUG", "files"}});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const char* library : {"libTaktorBackends", "librtmidi", "libjack", "libasound"}) {
    EXPECT_NE(list.err.find(library), std::string::npos) << library << " was not loaded";
  }
}

TEST(CliExportMid, RefusesSongsAndBadArguments) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 12, 100)});
  std::string good = song.WriteTemp("args-good");
  std::string folder = FreshFolder("mid-args");
  std::string notRcp = WriteTempFile("args-not-rcp.rcp", Bytes(2000, 'x'));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"export", notRcp, "-o", folder + "/a.mid"}, "not an RCP song file"},
      {{"export", good, "-o", folder + "/a.txt"}, ".mid, .wav, .flac, .ogg or .opus"},
      {{"export", good}, "-o OUT.mid|OUT.wav are needed"},
      {{"export", good, "-o", folder + "/a.mid", "--max-minutes", "x"}, "--max-minutes"},
      {{"export", good, "-o", folder + "/missing/a.mid"},
       "cannot write " + folder + "/missing/a.mid: No such file or directory"},
      {{"export", good, "-o", folder + "/folder.mid"},
       "cannot write " + folder + "/folder.mid: Is a directory"},
  };
  std::filesystem::create_directory(folder + "/folder.mid");
  for (const Case& c : cases) {
    CliRun run = RunCli(c.args, {{"TAKTOR_CONFIG_DIR", folder}});
    EXPECT_NE(run.exitCode, 0) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// The song's own structure: one track per song track that sends anything, named after its
// comment, with its port and channel; the conductor with the header's time signature and key;
// 120 beats a minute as 500000 microseconds a quarter.
TEST(CliExportMid, EachSongTrackBecomesATrackOfItsOwn) {
  SongBuilder song;
  song.Title("Tracks").Timebase(48).Tempo(120);
  song.Track(0).Comment("Piano").Channel(2).Events({Note(60, 24, 12, 100), Note(64, 24, 12, 90)});
  song.Track(1).Channel(0x15).Events({ControlChange(7, 80), Note(36, 48, 24, 100)});
  song.Track(2).Comment("Silent").Channel(3).Events({Cmd(0x80, 48)});
  std::vector<uint8_t> bytes = song.Build();
  bytes[450] = 3;  // 3/4
  bytes[451] = 4;
  bytes[452] = 0x1B;  // C minor: three flats
  const std::string path = WriteTempFile("mid-tracks.rcp", bytes);
  Exported e = Export(path, "mid-tracks");
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
  ASSERT_EQ(e.file.tracks.size(), 3u) << "the conductor and the two tracks that send";

  auto meta = [](const std::vector<SmfEvent>& track, uint8_t type) {
    for (const SmfEvent& ev : track) {
      if (ev.meta && ev.metaType == type) {
        return ev.metaData;
      }
    }
    return std::vector<uint8_t>{};
  };
  const auto& conductor = e.file.tracks[0];
  EXPECT_EQ(meta(conductor, 0x58), (std::vector<uint8_t>{3, 2, 24, 8}));
  EXPECT_EQ(meta(conductor, 0x59), (std::vector<uint8_t>{0xFD, 1}));
  EXPECT_EQ(meta(conductor, 0x51), (std::vector<uint8_t>{0x07, 0xA1, 0x20})) << "500000";
  struct Want {
    std::string name;
    uint8_t port, channel, status;
    size_t messages;
  };
  const Want want[] = {{"Piano", 0, 2, 0x92, 4}, {"Track 2", 1, 5, 0xB5, 3}};
  for (size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(want[t].name);
    const auto& track = e.file.tracks[t + 1];
    const std::vector<uint8_t> name = meta(track, 0x03);
    EXPECT_EQ(std::string(name.begin(), name.end()), want[t].name);
    EXPECT_EQ(meta(track, 0x21), std::vector<uint8_t>{want[t].port});
    EXPECT_EQ(meta(track, 0x20), std::vector<uint8_t>{want[t].channel});
    size_t messages = 0;
    for (const SmfEvent& ev : track) {
      if (ev.meta) {
        continue;
      }
      ++messages;
      EXPECT_EQ(ev.message[0] & 0x0F, want[t].channel);
    }
    EXPECT_EQ(messages, want[t].messages);
  }
}

// Split by track or merged by port, the export holds the same messages at the same ticks on
// each port.
TEST(CliExportMid, TracksHoldTheMessagesOfThePortsMerged) {
  SongBuilder song;
  song.Timebase(48).Tempo(100);
  song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7});
  song.Track(0).Channel(0).Events({Note(60, 12, 30, 100), Cmd(0x90, 6), Note(62, 12, 6, 100)});
  song.Track(1).Channel(0).Events({Note(60, 6, 12, 80), ControlChange(10, 20, 6)});
  song.Track(2).Channel(0x10).Events({Note(40, 12, 40, 100), Note(41, 12, 40, 100)});
  const std::string path = song.WriteTemp("mid-merge");
  using PortTick = std::map<std::pair<int, uint32_t>, std::multiset<std::vector<uint8_t>>>;
  auto byPortAndTick = [](const SmfFile& file) {
    PortTick out;
    for (size_t t = 1; t < file.tracks.size(); ++t) {
      int port = -1;
      for (const SmfEvent& ev : file.tracks[t]) {
        if (ev.meta && ev.metaType == 0x21) {
          port = ev.metaData[0];
        }
        if (!ev.meta) {
          out[{port, ev.tick}].insert(ev.message);
        }
      }
    }
    return out;
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--resets", "--gs"}}) {
    std::vector<std::string> merged = options;
    merged.push_back("--merge-ports");
    Exported split = Export(path, "mid-merge-split", options);
    Exported ports = Export(path, "mid-merge-ports", merged);
    ASSERT_EQ(split.run.exitCode, 0) << split.run.err;
    ASSERT_EQ(ports.run.exitCode, 0) << ports.run.err;
    EXPECT_EQ(ports.file.tracks.size(), 3u);
    EXPECT_GE(split.file.tracks.size(), 4u);
    EXPECT_EQ(byPortAndTick(split.file), byPortAndTick(ports.file));
  }
}

// A song of `tracks` tracks, each first sending its own key (30 + track) on a channel of its own
// (from track 33 on they share the channels of tracks 1-4); track 1 adds a tempo change in a
// loop and a same-measure reference, the last but one a long exclusive.
SongBuilder ManyTracks(int tracks) {
  SongBuilder song;
  song.TrackCount(tracks).Title("Many tracks").Timebase(96).Tempo(110).TimeSignature(6, 8);
  song.Key(0x13);
  for (int t = 0; t < tracks; ++t) {
    std::vector<Event> events = {Note(static_cast<uint8_t>(30 + t), 24, 20, 100), MeasureEnd()};
    if (t == 0) {
      events.insert(events.end(),
                    {LoopStart(), Note(60, 12, 10, 90), Tempo(80, 12), LoopEnd(3), MeasureEnd(),
                     Note(62, 24, 200, 100), MeasureEnd(), SameMeasure(1), MeasureEnd()});
    }
    if (t == tracks - 2) {
      events.insert(events.end(),
                    {Cmd(0x98, 6, 0x41, 0x10), Cmd(0xF7, 0, 0x42, 0x12), Cmd(0xF7, 0, 0x40, 0x00),
                     Cmd(0xF7, 0, 0x7F, 0xF7), Note(50, 12, 12, 90), MeasureEnd()});
    }
    song.Track(t).Channel(static_cast<uint8_t>(t % 32)).Events(events);
  }
  return song;
}

// Every track of a 36-track song becomes a track of its own, in order, with its port, channel
// and notes: none of the second half is lost.
TEST(CliExportMid, ThirtySixTracksBecomeThirtySixTracks) {
  const std::string path = ManyTracks(36).WriteTemp("mid-36");
  Exported e = Export(path, "mid-36");
  ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
  EXPECT_EQ(e.file.format, 1);
  ASSERT_EQ(e.file.tracks.size(), 37u) << "the conductor and one track per sending track";
  for (int t = 0; t < 36; ++t) {
    SCOPED_TRACE("track " + std::to_string(t + 1));
    std::vector<uint8_t> port, channel, keys;
    for (const SmfEvent& ev : e.file.tracks[t + 1]) {
      if (ev.meta && ev.metaType == 0x21) {
        port = ev.metaData;
      }
      if (ev.meta && ev.metaType == 0x20) {
        channel = ev.metaData;
      }
      if (!ev.meta && (ev.message[0] & 0xF0) == 0x90 && ev.message[2] != 0) {
        keys.push_back(ev.message[1]);
      }
    }
    EXPECT_EQ(port, std::vector<uint8_t>{static_cast<uint8_t>((t % 32) / 16)});
    EXPECT_EQ(channel, std::vector<uint8_t>{static_cast<uint8_t>(t % 16)});
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 30 + t);
  }
}

// One song stored as RCP and as RCP3.0 exports the same file, message for message: the forms
// differ in how they store events, never in what plays.
TEST(CliExportMid, AnRcp3SongExportsAsItsRcpTwin) {
  for (int tracks : {18, 36}) {
    SCOPED_TRACE(std::to_string(tracks) + " tracks");
    const SongBuilder song = ManyTracks(tracks);
    const std::string name = "mid-twin-" + std::to_string(tracks);
    Exported rcp = Export(song.WriteTemp(name), name + "-rcp");
    Exported rcp3 = Export(song.WriteTempRcp3(name), name + "-rcp3");
    ASSERT_EQ(rcp.run.exitCode, 0) << rcp.run.err;
    ASSERT_EQ(rcp3.run.exitCode, 0) << rcp3.run.err;
    EXPECT_EQ(rcp3.file.format, rcp.file.format);
    EXPECT_EQ(rcp3.file.division, rcp.file.division);
    ASSERT_EQ(rcp.file.tracks.size(), tracks + 1u) << "every track sends";
    ASSERT_EQ(rcp3.file.tracks.size(), rcp.file.tracks.size());
    for (size_t t = 0; t < rcp.file.tracks.size(); ++t) {
      SCOPED_TRACE("track " + std::to_string(t));
      const auto& a = rcp.file.tracks[t];
      const auto& b = rcp3.file.tracks[t];
      ASSERT_EQ(b.size(), a.size());
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].tick, a[i].tick) << "event " << i;
        EXPECT_EQ(b[i].message, a[i].message) << "event " << i;
        EXPECT_EQ(b[i].metaType, a[i].metaType) << "event " << i;
        EXPECT_EQ(b[i].metaData, a[i].metaData) << "event " << i;
      }
    }
  }
}

// An RCP3.0 song whose tempo and timebase (16 bits each) ask for ticks shorter than a
// microsecond exports at a microsecond a tick instead of dividing by a clock of zero.
TEST(CliExportMid, Rcp3ClockFasterThanAMicrosecondATickExports) {
  SongBuilder song;
  song.Track(0).Channel(0).WideEvents({WideNote(60, 60000, 30000, 100)});
  std::vector<uint8_t> bytes = song.BuildRcp3();
  for (size_t at : {522, 524}) {  // timebase, tempo
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xFF;
  }
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--resets", "--gs"}}) {
    Exported e = Export(WriteTempFile("mid-fast-clock.g18", bytes), "mid-fast-clock", options);
    ASSERT_EQ(e.run.exitCode, 0) << e.run.err;
    std::vector<uint32_t> ticks;
    for (size_t t = 1; t < e.file.tracks.size(); ++t) {
      for (const TimedMessage& m : Messages(e.file, static_cast<int>(t))) {
        if ((m.bytes[0] & 0xF0) == 0x90 || (m.bytes[0] & 0xF0) == 0x80) {
          ticks.push_back(m.tick);
        }
      }
    }
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[1] - ticks[0], 30000u) << "the gate, in the song's ticks";
  }
}

}  // namespace
}  // namespace taktor::test
