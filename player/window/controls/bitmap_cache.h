// The button bitmaps shared by all bitmap buttons of the process: four entries, keyed by the
// bitmap id with its low 8 bits cleared, each loaded once and freed with its last user.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace taktor::window {

class BitmapCache {
 public:
  using Loader = std::function<QImage(uint16_t id)>;
  static constexpr size_t kEntries = 4;

  explicit BitmapCache(Loader loader) : loader_(std::move(loader)) {}
  // The one cache of the program, loading the program's own bitmap resources.
  static BitmapCache& Shared();

  // The bitmap of `id` (its key's resource), shared and counted; nullptr when the resource does
  // not exist or all four entries are taken by other keys.
  const QImage* Acquire(uint16_t id);
  // Gives one reference back; the last one frees the entry. nullptr does nothing.
  void Release(const QImage* bitmap);
  int InUse() const;

 private:
  struct Entry {
    uint16_t key = 0;
    std::unique_ptr<QImage> bitmap;  // null = free
    uint16_t references = 0;
  };
  Loader loader_;
  std::array<Entry, kEntries> entries_;
};

}  // namespace taktor::window
