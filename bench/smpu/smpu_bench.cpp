// The S-MPU path beside the MME path, in one run: the same song plays on the real timer thread
// (MME) and on the software S-MPU's own thread, into a device that stamps every message with
// the monotonic clock. Reported for each path against the song's ideal times (the tick grid at
// the song's tempo): the delivery error of each marked instant (p50, p99, max; measured from the
// earliest delivery, so a constant offset does not count) and the process's CPU while playing,
// as a share of one core. The MME figures are the baseline; the ratios compare the two.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace {

using taktor::platform::MidiHeader;
using taktor::platform::MidiOutCaps;

constexpr uint16_t kClient = 0x4242;
constexpr int kTimebase = 96;
constexpr int kTempo = 120;
// At 96 ticks a beat and 120 beats a minute a tick lasts 60e6 / 11520 = 5208.3 µs, so marks lie
// 20.83 ms apart, 48 to the second.
constexpr int kTicksPerMark = 4;
constexpr uint8_t kMarkController = 0x10;

int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two devices that note when each marked instant (controller 0x10) arrives. Blocks are read
// with running status.
class MarkingMidiOut final : public taktor::platform::MidiOutSystem {
 public:
  // At 48 marks a second, 32768 slots hold a little over eleven minutes of play.
  static constexpr size_t kCapacity = 1 << 15;
  uint16_t NumDevs() override { return 2; }
  uint16_t GetDevCaps(int32_t id, MidiOutCaps* caps) override {
    if (id < 0 || id > 1 || caps == nullptr) return taktor::platform::MMSYSERR_BADDEVICEID;
    std::snprintf(caps->productName, sizeof caps->productName, "Bench %d", id);
    return 0;
  }
  // Ids -1, 0 and 1 give the handles 1, 2 and 3, so an open device never has the handle 0.
  uint16_t Open(uint16_t* handle, int32_t id) override {
    if (id < -1 || id > 1) return taktor::platform::MMSYSERR_BADDEVICEID;
    *handle = static_cast<uint16_t>(id + 2);
    return 0;
  }
  uint16_t Close(uint16_t) override { return 0; }
  uint16_t PrepareHeader(uint16_t, MidiHeader* header) override {
    header->flags |= taktor::platform::kHeaderPrepared;
    return 0;
  }
  uint16_t UnprepareHeader(uint16_t, MidiHeader* header) override {
    header->flags &= ~taktor::platform::kHeaderPrepared;
    return 0;
  }
  uint16_t LongMsg(uint16_t, MidiHeader* header) override {
    // The clock is read once, before any parsing, so every mark in a block gets the block's
    // arrival time and the scan adds nothing to it.
    const int64_t now = NowUs();
    uint8_t status = 0;
    for (uint32_t i = 0; i < header->length;) {
      const uint8_t b = header->data[i];
      // A system exclusive message is skipped through its closing 0xF7, or to the end of the block
      // if there is none. It also cancels running status, so the next message must bring its own
      // status byte.
      if (b == 0xF0) {
        while (i < header->length && header->data[i] != 0xF7) ++i;
        ++i;
        status = 0;
        continue;
      }
      if (b & 0x80) {
        status = b;
        ++i;
      }
      // 0xCn and 0xDn messages carry one data byte, the others are taken to carry two. With
      // running status B0 10 05 10 06 holds two marks: the second pass finds 10 where a status
      // could stand and keeps B0.
      const uint32_t data = (status & 0xE0) == 0xC0 ? 1 : 2;
      // The length test amounts to i < length, which keeps the read inside the block when a status
      // byte is its last byte.
      if ((status & 0xF0) == 0xB0 && i + 1 < header->length + 1 &&
          header->data[i] == kMarkController) {
        // The atomic increment gives each caller a slot of its own. Past the capacity the count
        // still grows but nothing is stored, which is why Times() clamps it.
        const size_t n = count_.fetch_add(1);
        if (n < kCapacity) times_[n] = now;
      }
      i += data;
    }
    return 0;
  }
  // Old times stay in the array; with the count at zero Times() no longer reaches them.
  void Reset() { count_.store(0); }
  std::vector<int64_t> Times() const {
    return std::vector<int64_t>(times_, times_ + std::min<size_t>(count_.load(), kCapacity));
  }

 private:
  std::atomic<size_t> count_{0};
  int64_t times_[kCapacity] = {};
};

taktor::test::SongBuilder BenchSong(int seconds) {
  taktor::test::SongBuilder song;
  song.Timebase(kTimebase).Tempo(kTempo);
  // For 10 s this gives 10 * 96 * 120 / 60 = 1920 ticks, and 480 marks.
  const int marks = seconds * kTimebase * kTempo / 60 / kTicksPerMark;
  std::vector<taktor::test::Event> marked, dense;
  for (int i = 0; i < marks; ++i) {
    marked.push_back(taktor::test::ControlChange(kMarkController, static_cast<uint8_t>(i & 0x7F)));
    // The controller event takes no step, so the note's step of 4 ticks is what spaces the marks.
    marked.push_back(taktor::test::Note(static_cast<uint8_t>(48 + i % 24), kTicksPerMark, 2, 90));
  }
  // One command for each tick of the marked track, 1920 in 10 s, loads the delivery without adding
  // marks.
  for (int i = 0; i < marks * kTicksPerMark; ++i) {
    dense.push_back(taktor::test::Cmd(0xEE, 1, static_cast<uint8_t>(i & 0x7F), 0x40));
  }
  song.Track(0).Events(marked);
  song.Track(1).Channel(0x11).Events(dense);
  return song;
}

struct Figures {
  double p50, p99, max, cpu;
  size_t marks;
};

// The port numbers alone choose the path; `smpu` only picks the name in the error message. The
// device must already be installed and the song loaded.
Figures Play(MarkingMidiOut& midi, const std::vector<int16_t>& ports, bool smpu) {
  midi.Reset();
  TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, 0);
  const double cpu0 = CpuSeconds();
  const int64_t wall0 = NowUs();
  if (TaktorPlay(kClient, ports.data(), static_cast<int16_t>(ports.size())) != 0) {
    std::fprintf(stderr, "%s: play failed\n", smpu ? "S-MPU" : "MME");
    std::exit(1);
  }
  while (TaktorStatus(kClient) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Both spans end before TaktorStop, so stopping is not charged to playback. The CPU time is the
  // whole process's, this polling loop included.
  const double cpu = (CpuSeconds() - cpu0) / ((NowUs() - wall0) / 1e6);
  TaktorStop(kClient, 1);
  const std::vector<int64_t> times = midi.Times();
  const double usPerTick = 60e6 / (kTempo * kTimebase);
  std::vector<double> late;
  for (size_t i = 0; i < times.size(); ++i) {
    // Marks are paired with the grid by index: mark 48 is due 1000 ms after the first, so an
    // arrival at 1001.5 ms gives 1.5. This relies on each mark arriving once and in order, since a
    // lost one would shift all later pairs by 20.83 ms.
    late.push_back((times[i] - times[0]) / 1000.0 - i * kTicksPerMark * usPerTick / 1000.0);
  }
  // The first mark may itself be late, which makes punctual ones negative. Subtracting the minimum
  // puts the earliest at 0 and the rest above it.
  const double earliest = late.empty() ? 0 : *std::min_element(late.begin(), late.end());
  for (double& l : late) l -= earliest;
  std::sort(late.begin(), late.end());
  auto at = [&](double q) {
    // The index is rounded down: with 480 marks p99 reads 0.99 * 479 = 474.21, element 474.
    return late.empty() ? 0.0 : late[static_cast<size_t>(q * (late.size() - 1))];
  };
  return {at(0.5), at(0.99), late.empty() ? 0.0 : late.back(), cpu * 100.0, times.size()};
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is no number reads as 0 and is raised to the minimum of 2 s.
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
  char pattern[] = "/tmp/taktor-smpu-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  setenv("TAKTOR_CONFIG_DIR", dir.c_str(), 1);
  // The names must match those GetDevCaps reports. The folder variable and both ini files are set
  // up before TaktorOpen.
  std::ofstream(dir + "/rdSMPU.ini") << "[SMPU]\nOutA=Bench 0\nOutB=Bench 1\n";
  std::ofstream(dir + "/TaktorEx.ini") << "[TaktorExDefault]\nMMEPlayTimePeriod=2\n";
  // Static storage keeps the 256 KiB array of times off the stack, and the object outlives the
  // engine's use of the pointer.
  static MarkingMidiOut midi;
  taktor::platform::SetMidiOut(&midi);
  if (TaktorOpen(kClient, 0) != 0) return 1;
  uint16_t flags = 0;
  TaktorGetWord(kClient, PROP_DEVICE_FLAGS, &flags);
  if ((flags & 0x1000) == 0) {
    std::fprintf(stderr, "the S-MPU driver library was not found beside the engine\n");
    return 1;
  }
  const std::string song = dir + "/bench.rcp";
  const auto bytes = BenchSong(seconds).Build();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // TaktorLoad opens it.
  std::ofstream(song, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (TaktorLoad(kClient, song.c_str()) != 0) return 1;
  // Both runs play the one loaded song through the same device, so only the ports differ.
  const Figures mme = Play(midi, {0, 1}, false);
  const Figures smpu = Play(midi, {0x1000, 0x1001}, true);
  TaktorClose(kClient);
  // The device is detached only after the engine has closed its client.
  taktor::platform::SetMidiOut(nullptr);
  std::filesystem::remove_all(dir);
  std::printf("song: %d s, %zu marked instants, timebase %d, tempo %d\n", seconds, mme.marks,
              kTimebase, kTempo);
  std::printf("MME   delivery error p50 %.2f ms  p99 %.2f ms  max %.2f ms  cpu %.2f %%\n", mme.p50,
              mme.p99, mme.max, mme.cpu);
  std::printf("S-MPU delivery error p50 %.2f ms  p99 %.2f ms  max %.2f ms  cpu %.2f %%\n", smpu.p50,
              smpu.p99, smpu.max, smpu.cpu);
  // The floor of 0.001 keeps a baseline of zero from dividing the ratio by zero.
  std::printf("S-MPU / MME: p99 x%.2f  max x%.2f  cpu x%.2f\n", smpu.p99 / std::max(mme.p99, 1e-3),
              smpu.max / std::max(mme.max, 1e-3), smpu.cpu / std::max(mme.cpu, 1e-3));
  // Differing mark counts make the run fail, because errors paired by index would not be
  // comparable.
  return smpu.marks == mme.marks ? 0 : 1;
}
