// Where a control file keeps each memory image of its module, and where the image goes in the
// module's address space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace taktor::engine {

// One memory image sent as it is: `count` pieces of `size` bytes, one message each, the first
// at `fileOffset`, the next `fileStride` bytes further; piece i goes to `address` + i *
// `addressStride` (counted in the module's 7-bit address units). (The GS part blocks and drum
// maps, which the module takes nibbled, are built apart.)
struct ControlImage {
  uint16_t fileOffset;
  uint16_t size;
  uint32_t address;  // 0xAABBCC: the three 7-bit address bytes
  uint16_t count;
  uint16_t fileStride;
  uint32_t addressStride;
  const char* what;
};

struct ControlLayout {
  const char* signature;  // at `signatureOffset`
  size_t signatureOffset;
  uint8_t model;     // Roland model id of the data sets
  size_t fileSize;   // what the format writes
  size_t leastSize;  // what a reader accepts
  std::span<const ControlImage> images;
};

// "COME ON MUSIC" at 0, then the file's own signature.
constexpr char kControlFileMaker[] = "COME ON MUSIC";
const ControlLayout& Cm6Layout();   // CM-64: LA and PCM parts
const ControlLayout& Mt32Layout();  // MT-32: the LA part only
const ControlLayout& GsdLayout();
// The most bytes any control file format needs: a reader reads no further.
constexpr size_t kControlFileMostBytes = 0x5849;

}  // namespace taktor::engine
