/*
 * Reads comma-separated 16-bit integers by calling ParseInt repeatedly, each call resuming where
 * the last one stopped.
 */
#include "player/core/settings/int_lists.h"

#include "player/core/text/parse_int.h"

namespace taktor::player {

bool ParseRect(const char* text, Rect* rect) {
  int16_t v[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    p = ParseInt(p, &v[i]);
    if (p == nullptr) {
      return false;
    }
    if (i < 3) {
      // ParseInt has already skipped the blanks behind the number, so "1 ,2" finds its comma here.
      if (*p != ',') {
        return false;
      }
      ++p;
    }
  }
  if (*p != '\0') {
    return false;
  }
  *rect = Rect{v[0], v[1], v[2], v[3]};
  return true;
}

int ParseIntList(int16_t* values, int n, const char* text) {
  const char* p = text;
  int count = 0;
  while (count < n) {
    int16_t v;
    p = ParseInt(p, &v);
    if (p == nullptr) {
      break;
    }
    values[count++] = v;
    // Without a comma the loop simply goes on: "1 0 1" also gives three values.
    if (*p == ',') {
      ++p;
    }
  }
  return count;
}

}  // namespace taktor::player
