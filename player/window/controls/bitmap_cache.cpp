/*
 * Finds or loads bitmaps in a small fixed table and counts their users. Acquire and Release work
 * as a pair: each pointer that Acquire returns, unless null, must go back to Release once. No lock
 * guards the table, so the calls must not run at the same time.
 */
#include "player/window/controls/bitmap_cache.h"

#include "player/window/controls/button_pictures.h"

namespace taktor::window {

BitmapCache& BitmapCache::Shared() {
  static BitmapCache cache(LoadBitmapResource);
  return cache;
}

const QImage* BitmapCache::Acquire(uint16_t id) {
  // Ids 1024 and 1027 both give key 1024 and share one entry.
  const auto key = static_cast<uint16_t>(id & 0xFF00);
  for (size_t i = kEntries; i-- > 0;) {
    Entry& entry = entries_[i];
    if (entry.bitmap != nullptr && entry.key == key) {
      ++entry.references;
      return entry.bitmap.get();
    }
  }
  for (Entry& entry : entries_) {
    if (entry.bitmap != nullptr) {
      continue;
    }
    QImage image = loader_(key);
    // A failed load leaves the entry free, so the next Acquire of this key asks the loader again.
    if (image.isNull()) {
      return nullptr;
    }
    entry.key = key;
    entry.bitmap = std::make_unique<QImage>(std::move(image));
    entry.references = 1;
    return entry.bitmap.get();
  }
  return nullptr;
}

void BitmapCache::Release(const QImage* bitmap) {
  if (bitmap == nullptr) {
    return;
  }
  for (size_t i = kEntries; i-- > 0;) {
    Entry& entry = entries_[i];
    if (entry.bitmap.get() != bitmap) {
      continue;
    }
    // After the last release the image is destroyed, and pointers to it must no longer be used.
    if (--entry.references == 0) {
      entry.bitmap.reset();
    }
    return;
  }
}

int BitmapCache::InUse() const {
  int n = 0;
  for (const Entry& entry : entries_) {
    n += entry.bitmap != nullptr ? 1 : 0;
  }
  return n;
}

}  // namespace taktor::window
