// The control file layouts, and the messages a file's contents make.
//
// What is known of the files is an outline: their signatures, their sizes, and which memory
// images each holds, in order. The offsets below place those images one after another, each as
// large as the module's own address map makes it (Roland's published MT-32/CM-32L, CM-32P and
// GS address tables). They rest on that outline alone and are not verified against stored
// files: where a real file keeps an image elsewhere, this table is the one place to mend.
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

// CM6 (CM-64) and MT-32 files. The LA part (the MT-32 file holds only this):
//
// | file   | bytes            | address  | image                                              |
// |--------|------------------|----------|----------------------------------------------------|
// | 0x0080 | 0x17             | 10 00 00 | system: master tune, reverb, partial reserve,      |
// |        |                  |          | channels, master volume                            |
// | 0x00A0 | 0x90 (9 x 16)    | 03 00 00 | patch temporary, parts 1-8 and the rhythm part     |
// | 0x0130 | 0x154 (85 x 4)   | 03 01 10 | rhythm set-up, keys 24-108                         |
// | 0x0284 | 0x7B0 (8 x 246)  | 04 00 00 | timbre temporary, parts 1-8                        |
// | 0x0A34 | 0x400 (128 x 8)  | 05 00 00 | patch memory                                       |
// | 0x0E34 | 64 x 246         | 08 00 00 | timbre memory: one timbre every 0x100 bytes of the |
// |        | (every 0x100)    | (+02 00) | file and every 02 00 of the address space          |
//
// The PCM part (CM6 only):
//
// | 0x4E34 | 0x60 (6 x 16)    | 50 00 00 | PCM patch temporary, parts 1-6                     |
// | 0x4E94 | 0x800 (128 x 16) | 51 00 00 | PCM patch memory                                   |
// | 0x5694 | 0x11             | 52 00 00 | PCM system                                         |
constexpr ControlImage kLaImages[] = {
    {0x0080, 0x17, 0x100000, 1, 0, 0, false, "LA system"},
    {0x00A0, 0x90, 0x030000, 1, 0, 0, false, "patch temporary"},
    {0x0130, 0x154, 0x030110, 1, 0, 0, false, "rhythm set-up"},
    {0x0284, 0x7B0, 0x040000, 1, 0, 0, false, "timbre temporary"},
    {0x0A34, 0x400, 0x050000, 1, 0, 0, false, "patch memory"},
    {0x0E34, 0xF6, 0x080000, 64, 0x100, 0x100, false, "timbre memory"},
};
constexpr ControlImage kCm6Images[] = {
    kLaImages[0],
    kLaImages[1],
    kLaImages[2],
    kLaImages[3],
    kLaImages[4],
    kLaImages[5],
    {0x4E34, 0x60, 0x500000, 1, 0, 0, false, "PCM patch temporary"},
    {0x4E94, 0x800, 0x510000, 1, 0, 0, false, "PCM patch memory"},
    {0x5694, 0x11, 0x520000, 1, 0, 0, false, "PCM system"},
};

// GSD files:
//
// | file   | bytes             | address  | image                                             |
// |--------|-------------------|----------|---------------------------------------------------|
// | 0x0020 | 7                 | 40 00 00 | master tune (4 nibbles), volume, key shift, pan   |
// | 0x0027 | 7                 | 40 01 30 | reverb: macro, character, pre-LPF, level, time,   |
// |        |                   |          | delay feedback, send to chorus                    |
// | 0x002E | 8                 | 40 01 38 | chorus: macro, pre-LPF, level, feedback, delay,   |
// |        |                   |          | rate, depth, send to reverb                       |
// | 0x0036 | 16 x 0x7A         | 48 00 10 | parts, in channel order; each as a nibbled bulk   |
// |        |                   | (+01 74) | block (0xF4 address units), in the module's block |
// |        |                   |          | order: part 10 first, then 1-9, 11-16             |
// | 0x07D6 | 2 x 0x14C         | 49 00 00 | drum set-ups 1 and 2, nibbled (0x298 units each)  |
// | 0x0A6E | 3                 | -        | master fine and coarse tuning: not sent (they     |
// |        |                   |          | have no place in the GS data set areas)           |
//
constexpr uint16_t kGsdPartOffset = 0x0036;
constexpr uint16_t kGsdPartSize = 0x7A;
constexpr uint32_t kGsdPartAddress = 0x480010;
constexpr uint32_t kGsdPartUnits = 2 * kGsdPartSize;
constexpr uint32_t GsBlockOfChannel(int channel) {
  return channel == 9  ? 0
         : channel < 9 ? static_cast<uint32_t>(channel + 1)
                       : static_cast<uint32_t>(channel);
}
constexpr ControlImage GsdPart(int channel) {
  return {static_cast<uint16_t>(kGsdPartOffset + channel * kGsdPartSize),
          kGsdPartSize,
          AddressPlus(kGsdPartAddress, GsBlockOfChannel(channel) * kGsdPartUnits),
          1,
          0,
          0,
          true,
          "part"};
}
constexpr ControlImage kGsdImages[] = {
    {0x0020, 7, 0x400000, 1, 0, 0, false, "system"},
    {0x0027, 7, 0x400130, 1, 0, 0, false, "reverb"},
    {0x002E, 8, 0x400138, 1, 0, 0, false, "chorus"},
    GsdPart(0),
    GsdPart(1),
    GsdPart(2),
    GsdPart(3),
    GsdPart(4),
    GsdPart(5),
    GsdPart(6),
    GsdPart(7),
    GsdPart(8),
    GsdPart(9),
    GsdPart(10),
    GsdPart(11),
    GsdPart(12),
    GsdPart(13),
    GsdPart(14),
    GsdPart(15),
    {0x07D6, 0x14C, 0x490000, 2, 0x14C, 2 * 0x14C, true, "drum set-up"},
};

constexpr ControlLayout kCm6 = {"R CM-64", 0x10, kModelLaPcm, 0x5849, 0x5843, kCm6Images};
// The MT-32 file's size comes with the same leeway as the CM6 file's.
constexpr ControlLayout kMt32 = {"R MT-32", 0x10, kModelLaPcm, 0x4FE0, 0x4FDA, kLaImages};
constexpr ControlLayout kGsd = {"GS CONTROL 1.0", 0x0E, kModelGs, 0xA71, 0xA71, kGsdImages};

// Every image lies within what a reader accepts, and within what it reads.
constexpr bool ImagesFit(const ControlLayout& layout) {
  for (const ControlImage& image : layout.images) {
    const size_t end = image.fileOffset + size_t{image.count - 1u} * image.fileStride + image.size;
    if (end > layout.leastSize || layout.fileSize > kControlFileMostBytes) return false;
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

// Splits one image piece into data sets of at most kMaxDataSetBytes data bytes.
void AppendImage(ControlMessages& out, uint8_t model, uint32_t address, const uint8_t* data,
                 size_t n, bool nibbled, uint8_t port) {
  uint8_t block[kMaxDataSetBytes];
  const size_t perMessage = nibbled ? kMaxDataSetBytes / 2 : kMaxDataSetBytes;
  for (size_t done = 0; done < n; done += perMessage) {
    const size_t take = n - done < perMessage ? n - done : perMessage;
    size_t length = 0;
    for (size_t i = 0; i < take; ++i) {
      const uint8_t byte = data[done + i];
      if (nibbled) {
        block[length++] = static_cast<uint8_t>(byte >> 4);
        block[length++] = static_cast<uint8_t>(byte & 0x0F);
      } else {
        block[length++] = byte;
      }
    }
    const uint32_t units = static_cast<uint32_t>(nibbled ? 2 * done : done);
    AppendDataSet(out, model, AddressPlus(address, units), block, length, port);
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
  for (size_t i = 5; i < sizeof head; ++i) sum += head[i];
  for (size_t i = 0; i < n; ++i) sum += data[i];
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
    for (uint16_t piece = 0; piece < image.count && !image.nibbled; ++piece) {
      const size_t at = image.fileOffset + size_t{piece} * image.fileStride;
      for (size_t i = 0; i < image.size; ++i) {
        if (data[at + i] > 0x7F) {
          return "holds the byte " + Hex(data[at + i]) + " at " + Hex(at + i) + " (in its " +
                 image.what + "), where only 7-bit values belong";
        }
      }
    }
  }
  // The module's reset first: every module of the port takes it as addressed to its model.
  const uint8_t zero = 0;
  AppendDataSet(out, layout->model, gsd ? 0x40007F : 0x7F0000, &zero, 1, port, true);
  for (const ControlImage& image : layout->images) {
    for (uint16_t piece = 0; piece < image.count; ++piece) {
      AppendImage(out, layout->model, AddressPlus(image.address, piece * image.addressStride),
                  data + image.fileOffset + size_t{piece} * image.fileStride, image.size,
                  image.nibbled, port);
    }
  }
  return "";
}

}  // namespace taktor::engine
