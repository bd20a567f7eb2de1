// The control file layouts, and the messages a file's contents make: where each memory image
// lies in the file, where it goes in the module, and in what order the images are sent (the
// order of the rows below).
#include "engine/song/control_file_layout.h"

#include <cstring>
#include <string>

#include "engine/song/control_file.h"

namespace taktor::engine {
namespace {

constexpr uint8_t kModelLaPcm = 0x16;  // MT-32, CM-32L, CM-32P, CM-64
constexpr uint8_t kModelGs = 0x42;

// The address `units` 7-bit units beyond `address` (both as 0xAABBCC).
constexpr uint32_t AddressPlus(uint32_t address, uint32_t units) {
  const uint32_t linear =
      ((address >> 16) & 0x7F) << 14 | ((address >> 8) & 0x7F) << 7 | (address & 0x7F);
  const uint32_t sum = linear + units;
  return ((sum >> 14) & 0x7F) << 16 | ((sum >> 7) & 0x7F) << 8 | (sum & 0x7F);
}

// CM6 (CM-64) files: the LA part, then the PCM part. Each row is one message per piece; a row
// of several pieces steps through the file and the address space (in 7-bit units).
//
// | file               | bytes       | address             | image                          |
// |--------------------|-------------|---------------------|--------------------------------|
// | 0x0080             | 0x17        | 10 00 00            | LA system                      |
// | 0x0E34 + i x 0x100 | 0xF6 (x 64) | 08 (2i) 00          | LA timbre memory #1-#64        |
// | 0x0130             | 0x100       | 03 01 10            | rhythm set-up, keys 24-87      |
// | 0x0230             | 0x54        | 03 03 10            | rhythm set-up, keys 88-108     |
// | 0x00A0             | 0x90        | 03 00 00            | patch temporary, parts 1-8, R  |
// | 0x0284 + i x 0xF6  | 0xF6 (x 8)  | 04 00 00 + i x 0xF6 | timbre temporary, parts 1-8    |
// | 0x0A34 + i x 0x80  | 0x80 (x 8)  | 05 i 00             | patch memory #1-#128           |
// | 0x4E34             | 0x7E        | 50 00 00            | PCM patch temporary (6 x 0x15) |
// | 0x4EB2 + i x 0x98  | 0x98 (x 16) | 51 00 00 + i x 0x98 | PCM patch memory (8 x 0x13)    |
// | 0x5832             | 0x11        | 52 00 00            | PCM system                     |
constexpr ControlImage kCm6Images[] = {
    {0x0080, 0x17, 0x100000, 1, 0, 0, "LA system"},
    {0x0E34, 0xF6, 0x080000, 64, 0x100, 0x100, "timbre memory"},
    {0x0130, 0x100, 0x030110, 1, 0, 0, "rhythm set-up"},
    {0x0230, 0x54, 0x030310, 1, 0, 0, "rhythm set-up"},
    {0x00A0, 0x90, 0x030000, 1, 0, 0, "patch temporary"},
    {0x0284, 0xF6, 0x040000, 8, 0xF6, 0xF6, "timbre temporary"},
    {0x0A34, 0x80, 0x050000, 8, 0x80, 0x80, "patch memory"},
    {0x4E34, 0x7E, 0x500000, 1, 0, 0, "PCM patch temporary"},
    {0x4EB2, 0x98, 0x510000, 16, 0x98, 0x98, "PCM patch memory"},
    {0x5832, 0x11, 0x520000, 1, 0, 0, "PCM system"},
};

// MT-32 control files (.mtd): the LA part alone, laid out on its own, in the same order of
// sending. The user patch area goes to the first four blocks of the patch memory after it.
//
// | 0x0080             | 0x17        | 10 00 00            | system                         |
// | 0x0FE0 + i x 0x100 | 0xF6 (x 64) | 08 (2i) 00          | timbre memory #1-#64           |
// | 0x0130             | 0x100       | 03 01 10            | rhythm set-up                  |
// | 0x00A0             | 0x90        | 03 00 00            | patch temporary                |
// | 0x0230 + i x 0xF6  | 0xF6 (x 8)  | 04 00 00 + i x 0xF6 | timbre temporary               |
// | 0x09E0 + i x 0x80  | 0x80 (x 8)  | 05 i 00             | patch memory                   |
// | 0x0DE0 + i x 0x80  | 0x80 (x 4)  | 05 i 00             | user patch area                |
constexpr ControlImage kMt32Images[] = {
    {0x0080, 0x17, 0x100000, 1, 0, 0, "system"},
    {0x0FE0, 0xF6, 0x080000, 64, 0x100, 0x100, "timbre memory"},
    {0x0130, 0x100, 0x030110, 1, 0, 0, "rhythm set-up"},
    {0x00A0, 0x90, 0x030000, 1, 0, 0, "patch temporary"},
    {0x0230, 0xF6, 0x040000, 8, 0xF6, 0xF6, "timbre temporary"},
    {0x09E0, 0x80, 0x050000, 8, 0x80, 0x80, "patch memory"},
    {0x0DE0, 0x80, 0x050000, 4, 0x80, 0x80, "user patch area"},
};

// GSD files: a system block, 16 part records of 0x7A bytes (part 1 first) and two drum records.
// The bytes sent as they are:
//
// | 0x0020 | 4         | 40 00 00        | master tune                                       |
// | 0x0024 | 1 each    | 40 00 04, 05, 06 | master volume, key shift, pan                    |
// | 0x0027 | 1 each x7 | 40 01 30-36     | reverb parameters                                 |
// | 0x002E | 1 each x8 | 40 01 38-3F     | chorus parameters                                 |
//
// Then the voice reserve (byte 0x79 of each part record, part 10 first), the part blocks
// (AppendGsdParts) and the drum maps (AppendGsdDrums). The master fine and coarse tuning at
// the file's end are not sent (they have no place in the GS data set areas).
constexpr ControlImage kGsdImages[] = {
    {0x0020, 4, 0x400000, 1, 0, 0, "master tune"},
    {0x0024, 1, 0x400004, 3, 1, 1, "system"},
    {0x0027, 1, 0x400130, 7, 1, 1, "reverb"},
    {0x002E, 1, 0x400138, 8, 1, 1, "chorus"},
};
constexpr uint16_t kGsdPartOffset = 0x0036;
constexpr uint16_t kGsdPartSize = 0x7A;
constexpr uint16_t kGsdDrumOffset = 0x07D6;
constexpr uint16_t kGsdDrumSize = 0x14C;  // 0x148 of them for keys 27-108, 4 bytes a key

constexpr ControlLayout kCm6 = {"R CM-64", 0x10, kModelLaPcm, 0x5849, 0x5843, kCm6Images};
constexpr ControlLayout kMt32 = {"R MT-32", 0x10, kModelLaPcm, 0x4FE0, 0x4FE0, kMt32Images};
constexpr ControlLayout kGsd = {"GS CONTROL 1.0", 0x0E, kModelGs, 0xA71, 0xA71, kGsdImages};

// Every image lies within what a reader accepts, and within what it reads.
constexpr bool ImagesFit(const ControlLayout& layout) {
  for (const ControlImage& image : layout.images) {
    const size_t end = image.fileOffset + size_t{image.count - 1u} * image.fileStride + image.size;
    if (end > layout.leastSize || layout.fileSize > kControlFileMostBytes) {
      return false;
    }
  }
  return true;
}
static_assert(ImagesFit(kCm6) && ImagesFit(kMt32) && ImagesFit(kGsd));

bool HasText(const uint8_t* data, size_t size, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  return at + n <= size && std::memcmp(data + at, text, n) == 0;
}

const ControlLayout* LayoutOf(const uint8_t* data, size_t size) {
  // The maker's name is followed by a NUL, unlike the RCP3.0 song signature it begins.
  if (!HasText(data, size, 0, kControlFileMaker) || size <= std::strlen(kControlFileMaker) ||
      data[std::strlen(kControlFileMaker)] != 0x00) {
    return nullptr;
  }
  for (const ControlLayout* layout : {&kCm6, &kMt32, &kGsd}) {
    if (HasText(data, size, layout->signatureOffset, layout->signature)) {
      return layout;
    }
  }
  return nullptr;
}

// The module's block number of part `part` (0-based): part 10 is block 0, parts 1-9 blocks 1-9,
// parts 11-16 blocks 10-15.
constexpr uint32_t GsBlockOfPart(int part) {
  return part == 9 ? 0 : part < 9 ? static_cast<uint32_t>(part + 1) : static_cast<uint32_t>(part);
}

// One part record as the module's part block: 224 nibbles.
void GsdPartBlock(const uint8_t* r, uint8_t out[224]) {
  size_t n = 0;
  auto byte = [&](uint8_t b) {
    out[n++] = static_cast<uint8_t>(b >> 4);
    out[n++] = static_cast<uint8_t>(b & 0x0F);
  };
  byte(r[0x00]);  // tone: bank, program
  byte(r[0x01]);
  for (int k = 0; k < 4; ++k) {  // receive switches, four to a nibble
    uint8_t nibble = 0;
    for (int j = 0; j < 4; ++j) {
      nibble = static_cast<uint8_t>(nibble << 1 | (r[0x03 + 4 * k + j] & 1));
    }
    out[n++] = nibble;
  }
  byte(r[0x02]);  // MIDI channel
  out[n++] = static_cast<uint8_t>((r[0x13] & 1) << 3 | (r[0x15] & 3) << 1 | (r[0x15] != 0 ? 1 : 0));
  out[n++] = static_cast<uint8_t>(r[0x14] & 3);     // assign mode
  byte(r[0x16]);                                    // pitch key shift
  out[n++] = static_cast<uint8_t>(r[0x17] & 0x0F);  // pitch offset fine
  out[n++] = static_cast<uint8_t>(r[0x18] & 0x0F);
  for (int at : {0x19, 0x1C, 0x1B, 0x1A, 0x1D, 0x1E}) {
    byte(r[at]);
  }
  for (int at = 0x21; at <= 0x2A; ++at) {
    byte(r[at]);  // sends, tone modify 1-8
  }
  for (int i = 0; i < 4; ++i) {
    out[n++] = 0;
  }
  for (int at = 0x2B; at <= 0x36; ++at) {
    byte(r[at]);  // scale tuning C to B
  }
  byte(r[0x1F]);  // CC1, CC2 controller numbers
  byte(r[0x20]);
  for (int g = 0; g < 6; ++g) {  // six controller destinations
    const uint8_t* d = r + 0x37 + 11 * g;
    for (int i = 0; i < 3; ++i) {
      byte(d[i]);
    }
    byte(g == 2 || g == 3 ? 0x40 : 0x00);  // a byte the file does not hold
    for (int i = 3; i < 11; ++i) {
      byte(d[i]);
    }
  }
}

// The voice reserve of the 16 parts (part 10 first), then each part's block in two messages of
// 128 and 96 nibbles, at 48 00 00 + 0x90 + 0xE0 x its block number (in nibbles).
void AppendGsdParts(ControlMessages& out, const uint8_t* data, uint8_t port) {
  uint8_t reserve[16];
  size_t n = 0;
  for (int part : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}) {
    reserve[n++] = data[kGsdPartOffset + part * kGsdPartSize + 0x79];
  }
  AppendDataSet(out, kModelGs, 0x400110, reserve, sizeof reserve, port);
  for (int part = 0; part < 16; ++part) {
    uint8_t block[224];
    GsdPartBlock(data + kGsdPartOffset + part * kGsdPartSize, block);
    const uint32_t address = AddressPlus(0x480000, 0x90 + 0xE0 * GsBlockOfPart(part));
    AppendDataSet(out, kModelGs, address, block, 128, port);
    AppendDataSet(out, kModelGs, AddressPlus(address, 0x80), block + 128, 96, port);
  }
}

// Each drum map as four arrays of 128 keys (level, pan, reverb, chorus; keys the file does not
// hold are 0), nibbled, each half a message: 49 (2p + 0x10m) 00 and 49 (2p + 1 + 0x10m) 00 for
// parameter p = 1-4.
void AppendGsdDrums(ControlMessages& out, const uint8_t* data, uint8_t port) {
  for (int map = 0; map < 2; ++map) {
    const uint8_t* record = data + kGsdDrumOffset + map * kGsdDrumSize;
    for (int parameter = 0; parameter < 4; ++parameter) {
      uint8_t nibbles[256] = {};
      for (int key = 27; key <= 108; ++key) {
        const uint8_t value = record[(key - 27) * 4 + parameter];
        nibbles[2 * key] = static_cast<uint8_t>(value >> 4);
        nibbles[2 * key + 1] = static_cast<uint8_t>(value & 0x0F);
      }
      for (int half = 0; half < 2; ++half) {
        const auto high = static_cast<uint32_t>(2 * (parameter + 1) + half + 0x10 * map);
        AppendDataSet(out, kModelGs, 0x490000 | high << 8, nibbles + 128 * half, 128, port);
      }
    }
  }
}

std::string Hex(size_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%zX", value);
  return text;
}

}  // namespace

const ControlLayout& Cm6Layout() {
  return kCm6;
}
const ControlLayout& Mt32Layout() {
  return kMt32;
}
const ControlLayout& GsdLayout() {
  return kGsd;
}

void AppendDataSet(ControlMessages& out, uint8_t model, uint32_t address, const uint8_t* data,
                   size_t n, uint8_t port, bool reset) {
  const uint8_t head[] = {0xF0,
                          0x41,
                          0x10,
                          model,
                          0x12,
                          static_cast<uint8_t>((address >> 16) & 0x7F),
                          static_cast<uint8_t>((address >> 8) & 0x7F),
                          static_cast<uint8_t>(address & 0x7F)};
  const auto offset = static_cast<uint32_t>(out.bytes.size());
  out.bytes.insert(out.bytes.end(), head, head + sizeof head);
  out.bytes.insert(out.bytes.end(), data, data + n);
  // The checksum makes the address and data bytes add up to a multiple of 128.
  unsigned sum = 0;
  for (size_t i = 5; i < sizeof head; ++i) {
    sum += head[i];
  }
  for (size_t i = 0; i < n; ++i) {
    sum += data[i];
  }
  out.bytes.push_back(static_cast<uint8_t>((128 - sum % 128) % 128));
  out.bytes.push_back(0xF7);
  out.messages.push_back({offset, static_cast<uint16_t>(out.bytes.size() - offset), port, reset});
}

std::string AppendControlMessages(const uint8_t* data, size_t size, ControlFileKind kind,
                                  uint8_t port, ControlMessages& out) {
  const ControlLayout* layout = LayoutOf(data, size);
  if (layout == nullptr) {
    return "has no control file signature";
  }
  const bool gsd = layout == &kGsd;
  if (gsd != (kind == CONTROL_GSD)) {
    return gsd ? "is a GSD file where the song names a CM6 file"
               : "is a CM6 file where the song names a GSD file";
  }
  if (size < layout->leastSize) {
    return "is " + std::to_string(size) + " bytes long, short of the " +
           std::to_string(layout->fileSize) + " of its format";
  }
  // A data set carries 7-bit bytes only; an image that holds others is not what it should be.
  for (const ControlImage& image : layout->images) {
    for (uint16_t piece = 0; piece < image.count; ++piece) {
      const size_t at = image.fileOffset + size_t{piece} * image.fileStride;
      for (size_t i = 0; i < image.size; ++i) {
        if (data[at + i] > 0x7F) {
          return "holds the byte " + Hex(data[at + i]) + " at " + Hex(at + i) + " (in its " +
                 image.what + "), where only 7-bit values belong";
        }
      }
    }
  }
  if (gsd) {
    for (int part = 0; part < 16; ++part) {
      const size_t at = kGsdPartOffset + part * kGsdPartSize + 0x79;
      if (data[at] > 0x7F) {
        return "holds the byte " + Hex(data[at]) + " at " + Hex(at) +
               " (a part's voice reserve), where only 7-bit values belong";
      }
    }
  }
  // The module's reset first: every module of the port takes it as addressed to its model.
  const uint8_t zero = 0;
  AppendDataSet(out, layout->model, gsd ? 0x40007F : 0x7F0000, &zero, 1, port, true);
  for (const ControlImage& image : layout->images) {
    for (uint16_t piece = 0; piece < image.count; ++piece) {
      AppendDataSet(out, layout->model, AddressPlus(image.address, piece * image.addressStride),
                    data + image.fileOffset + size_t{piece} * image.fileStride, image.size, port);
    }
  }
  if (gsd) {
    AppendGsdParts(out, data, port);
    AppendGsdDrums(out, data, port);
  }
  return "";
}

}  // namespace taktor::engine
