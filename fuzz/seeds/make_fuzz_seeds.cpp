// Writes the seed corpora of the fuzz targets: songs made with the song builder (each a small
// example of one area of the format) and small queue and settings files.
//
//   make_fuzz_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace {

using namespace taktor::test;
namespace fs = std::filesystem;
using namespace std::string_literals;

// Makes the folders on the way and replaces an existing file. The stream is a temporary, so the
// file is closed when the statement ends.
void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void Write(const fs::path& path, const std::string& text) {
  Write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// One song and the form it is stored in. The extension also ends the file name, so two seeds may
// share a name if their extensions differ.
struct Seed {
  const char* name;
  SongBuilder song;
  const char* extension = ".rcp";  // ".g36" or ".g18": stored as RCP3.0
};

std::vector<Seed> Songs() {
  std::vector<Seed> seeds;

  SongBuilder notes;
  notes.Timebase(48).Tempo(120).Title("Notes");
  notes.Track(0).Channel(0).Events({Note(60, 24, 20, 100), Note(64, 24, 20, 90), MeasureEnd()});
  notes.Track(1).Channel(0x11).Key(0x0C).Events({Note(48, 48, 48, 80), MeasureEnd()});
  seeds.push_back({"notes", notes});

  SongBuilder loops;
  loops.Timebase(96).Tempo(90);
  // LoopEnd(3) closes the inner loop around note 65 and LoopEnd(2) the outer one, so a scan holds
  // two loop frames at once.
  loops.Track(0).Channel(1).Events({LoopStart(), Note(62, 12, 10, 100), LoopStart(),
                                    Note(65, 6, 5, 90), LoopEnd(3), LoopEnd(2), MeasureEnd()});
  seeds.push_back({"loops", loops});

  SongBuilder links;
  links.Timebase(48).Tempo(140);
  // The measures with notes 60 and 67 come first, so that the links have measures to point back
  // to.
  links.Track(0).Channel(2).Events({Note(60, 48, 40, 100), MeasureEnd(), Note(67, 48, 40, 100),
                                    MeasureEnd(), SameMeasure(0), SameMeasure(1), MeasureEnd()});
  seeds.push_back({"same-measure", links});

  SongBuilder controls;
  controls.Timebase(120).Tempo(100).UserExclusive(0,
                                                  {0x41, 0x10, 0x42, 0x12, 0x80, 0x81, 0x84, 0xF7});
  // The 0x98 event is continued by the two 0xF7 events right after it; the data byte 0xF7 in the
  // second ends the run.
  controls.Track(0).Channel(3).Events(
      {Tempo(80, 0, 1), ControlChange(7, 100, 2), Cmd(0xEC, 1, 5), Cmd(0xEE, 4, 0, 0x40),
       Cmd(0xEA, 1, 64), Cmd(0xED, 1, 60, 30), Cmd(0xE2, 1, 10, 1), Cmd(0xE6, 0, 18),
       Cmd(0x90, 2, 1, 2), Cmd(0xDF, 0, 0x10, 0x42), Cmd(0xDD, 0, 0x40, 0x01),
       Cmd(0xDE, 2, 0x30, 0x7F), Cmd(0x98, 0, 0x41, 0x10), Cmd(0xF7, 0, 0x42, 0x12),
       Cmd(0xF7, 0, 0x83, 0xF7), Note(60, 24, 20, 100), MeasureEnd()});
  seeds.push_back({"controls", controls});

  SongBuilder modes;
  modes.Timebase(48).Tempo(200).PlayBias(2);
  modes.Track(0).Channel(9).Mode(0x80).Events({Note(36, 12, 6, 120), Note(38, 12, 6, 100)});
  modes.Track(1).Channel(4).Muted().Events({Note(70, 24, 24, 100)});
  modes.Track(2).Channel(0xFF).StepShift(-3).Events({Note(72, 24, 12, 100)});
  // The end event is spelled out as 0xFF. The load target accepts that or 0xFE as a track's last
  // event and expects 0xFE in memory.
  modes.Track(3).Channel(5).RawEvents({Note(50, 24, 24, 100), {0xFF, 0, 0, 0}});
  seeds.push_back({"modes", modes});

  SongBuilder empty;
  seeds.push_back({"empty", empty});

  // The wider forms: 36 tracks (the second half in use), and RCP3.0 with its 16-bit steps and
  // gates, five-byte continuation runs and event-numbered same-measure links.
  SongBuilder wide;
  wide.TrackCount(36).StoreTrackCount().Timebase(480).Tempo(100).TimeSignature(3, 4).Key(0x0B);
  wide.Track(0).Channel(0).Events({Note(60, 120, 100, 100), MeasureEnd()});
  // Tracks count from 0, so 35 is the last of the 36; reading only 18 would miss it.
  wide.Track(35).Channel(0x1F).Events({Note(48, 240, 200, 90), MeasureEnd(), SameMeasure(0)});
  seeds.push_back({"thirty-six", wide});
  // The same song again, built as RCP3.0, so that both formats are seen with 36 tracks.
  seeds.push_back({"thirty-six", wide, ".g36"});

  SongBuilder rcp3;
  rcp3.Timebase(960).Tempo(140).Title("RCP3.0");
  // These steps and gates are above 255, too large for one byte. The second gate outlasts its
  // step, 1200 against 300.
  rcp3.Track(0).Channel(2).WideEvents({WideNote(60, 1000, 900, 100), WideNote(64, 300, 1200, 90)});
  rcp3.Track(2).Channel(4).Events(
      {Note(64, 48, 40, 100), MeasureEnd(), SameMeasure(0), MeasureEnd(), SameMeasure(0)});
  // The 0x98 run carries eight data bytes. A six-byte RCP3.0 event has room for five after its
  // command byte, so the run needs more than one event there.
  rcp3.Track(1).Channel(3).Events({LoopStart(), Note(62, 12, 10, 100), LoopEnd(2),
                                   Cmd(0x98, 0, 0x41, 0x10), Cmd(0xF7, 0, 0x42, 0x12),
                                   Cmd(0xF7, 0, 0x40, 0x00), Cmd(0xF7, 0, 0x7F, 0xF7)});
  seeds.push_back({"rcp3", rcp3, ".g18"});
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  for (const Seed& seed : Songs()) {
    const bool rcp3 = std::string(seed.extension) != ".rcp";
    const std::vector<uint8_t> bytes = rcp3 ? seed.song.BuildRcp3() : seed.song.Build();
    const std::string file = std::string(seed.name) + seed.extension;
    // Both targets take a bare song file as input, so they share these seeds.
    Write(out / "load_scan" / file, bytes);
    Write(out / "export" / file, bytes);
  }

  Write(out / "queue" / "two-songs.rcq",
        std::string("*Taktor:Two songs\r\na.rcp\r\nsub/b.RCP\r\n"));
  // Unlike the queue above, this one has bare LF line ends, and its last line has none.
  Write(out / "queue" / "comments.rcq",
        std::string("*TAKTOR:\n* a comment\nnotes.txt\n/abs/c d.rcp\n\n*x.rcp\nlast.rcp"));

  // Literals with the "s" suffix keep the bytes after an embedded NUL.
  Write(out / "settings" / "full.ini",
        "[Display]\r\nMainWinPos=10,20,400,300\r\nSwitches=0x8007\r\n"
        "[File]\r\nException=1\r\nMask=2\r\nDirectory=/home/user/songs\r\n"
        "[PlayMode]\r\nAutoRepeat=0\r\nAutoPlay=1\r\n"
        "[OutPort]\r\nPort A=Fuzz Synth\r\nFuzz Synth=1, 0, 1\r\n"
        "[TaktorExDefault]\r\nMMEPlayTimePeriod=5\r\nSendAllNoteOff=1\r\n"
        "[Debug]\r\nLoMemDoNotCare=0\r\n"
        "\n%%\n\x7F\x00\x05\x00\x06\x01\x00\x01\x01\x00\x01\x00\x03\x00/tmp/songs"s);
  // Lower-case names, blanks around "=" and a quoted value vary the text. After the separator,
  // 0x41 sets bits 0 and 6, so ChangeSettings replaces only the window and the folder; the
  // window's first two values are 0x8000 and 0x7FFF, -32768 and 32767, the ends of the int16_t
  // range.
  Write(out / "settings" / "sparse.ini",
        "; comment\n[file]\ndirectory = \"/data\"\n[display]\nswitches=7\n"
        "\n%%\n\x41\x80\x00\x7F\xFFnew folder"s);
  return 0;
}
