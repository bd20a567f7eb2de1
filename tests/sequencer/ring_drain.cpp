/*
 * Takes records off both output rings and turns them into entries stamped with a tick. Drain
 * resumes at a ring's stored read index and stores it again after every record, which gives the
 * space back to the producer. Ticks, entries and record prefixes accumulate over calls, so a song
 * can be drained in small portions. Entries merges the two ports afterwards.
 */
#include "tests/sequencer/ring_drain.h"

#include <algorithm>
#include <iomanip>

#include "engine/engine_state.h"

namespace taktor::test {

using engine::g_engine;
using engine::kBlockHeaderSize;
using engine::kRingDataSize;
using engine::ReadU16;

void PrintTo(const OutputEntry& entry, std::ostream* out) {
  // Indexed by the value of EntryKind, so the order must follow the enum.
  static const char* const kNames[] = {"midi", "tempo", "measure"};
  *out << "{tick " << entry.tick << ", port " << (entry.port == 0 ? 'A' : 'B') << ", "
       << kNames[static_cast<int>(entry.kind)] << ":";
  for (uint8_t b : entry.bytes) {
    *out << ' ' << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{b};
  }
  *out << std::dec << "}";
}

void RingDrain::Drain(size_t maxRecords) {
  for (int port = 0; port < 2; ++port) {
    engine::OutputRing& ring = *g_engine.outputRing[port];
    uint16_t read = ring.read.load(std::memory_order_relaxed);
    for (size_t records = 0; records < maxRecords; ++records) {
      const uint16_t write = ring.write.load(std::memory_order_acquire);
      if (read == write) {
        break;
      }
      const uint8_t* record = ring.data + read;
      size_t size = 3;
      switch (record[0]) {
        // The continue still counts the wrap record towards maxRecords, although it is not kept in
        // records_.
        case engine::REC_WRAP:
          read = 0;
          ring.read.store(read, std::memory_order_release);
          continue;
        case engine::REC_STEP_DELAY:
          tick_[port] += ReadU16(record + 1);
          break;
        case engine::REC_TEMPO:
          entries_[port].push_back(TempoRecord(tick_[port], port, record[1], record[2]));
          break;
        case engine::REC_MEASURE:
          entries_[port].push_back(
              {tick_[port], port, EntryKind::kMeasure, {record[1], record[2]}});
          break;
        case engine::REC_MIDI_BLOCK: {
          const uint16_t n = ReadU16(record + 1);
          const uint8_t* bytes = record + kBlockHeaderSize;
          entries_[port].push_back(Midi(tick_[port], port, std::vector<uint8_t>(bytes, bytes + n)));
          midiBytes_ += n;
          size = kBlockHeaderSize + n;
          break;
        }
        default:
          // The end of the stream for a real consumer; here a fault to report.
          ++unknown_;
          // An unknown type has no known size, so everything queued up to write is dropped.
          read = write;
          ring.read.store(read, std::memory_order_release);
          continue;
      }
      records_[port].emplace_back(record, record + std::min<size_t>(size, 3));
      // A record ending exactly at the ring's end brings the index to 0: 16381 + 3 = 16384. The
      // store comes after the bytes were copied, because the producer may then overwrite them.
      read = static_cast<uint16_t>((read + size) % kRingDataSize);
      ring.read.store(read, std::memory_order_release);
    }
  }
}

std::vector<OutputEntry> RingDrain::Entries() const {
  std::vector<OutputEntry> all(entries_[0]);
  all.insert(all.end(), entries_[1].begin(), entries_[1].end());
  // The sort must be stable: entries of one port at the same tick compare equal and have to keep
  // their ring order.
  std::stable_sort(all.begin(), all.end(), [](const OutputEntry& a, const OutputEntry& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.port < b.port;
  });
  return all;
}

}  // namespace taktor::test
