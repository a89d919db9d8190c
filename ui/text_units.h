// Cutting wide text to a count of UTF-16 units, as fixed-size buffers of the user interface
// take it.
#pragma once

#include <QString>

// The longest prefix of text with at most max_units UTF-16 units that does not end between the
// two halves of a surrogate pair.
inline QString text_cut_to_units(const QString& text, int max_units) {
  if (max_units <= 0) return {};
  if (text.size() <= max_units) return text;
  int size = max_units;
  if (text.at(size - 1).isHighSurrogate()) --size;
  return text.left(size);
}
