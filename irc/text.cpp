/*
 * Copies, splits and compares C strings without allocating, in buffers that the callers own.
 */
#include "irc/text.h"

#include <cstring>

namespace tarnwick::irc {

void copy_bounded(char *destination, const char *source, std::size_t size) {
  if (size == 0) return;
  const std::size_t length = source == nullptr ? 0 : strnlen(source, size - 1);
  // memcpy must not get a null pointer even for zero bytes, so a null source is replaced by an
  // empty literal.
  std::memcpy(destination, source == nullptr ? "" : source, length);
  destination[length] = '\0';
}

char *tokenize(char *text, char separator, int budget, char **out, int *count) {
  if (text == nullptr || *text == '\0') return nullptr;
  char *cursor = text;
  for (;;) {
    while (*cursor == separator) ++cursor;
    if (*cursor == '\0') return nullptr;
    out[(*count)++] = cursor;
    while (*cursor != '\0' && *cursor != separator) ++cursor;
    if (*cursor == '\0') return nullptr;
    *cursor++ = '\0';
    // With budget 2 and a space as separator, "a b c" stores a and b and returns "c", while "a b"
    // ends on b and returns NULL.
    if (--budget <= 0) return cursor;
  }
}

int compare_nocase(const char *a, const char *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int difference = upper_ascii(static_cast<unsigned char>(a[i])) - upper_ascii(static_cast<unsigned char>(b[i]));
    if (difference != 0) return difference;
    if (a[i] == '\0') return 0;
  }
  return 0;
}

}  // namespace tarnwick::irc
