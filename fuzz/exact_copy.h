// Texts handed to the engine in blocks of exactly their size, so that a read past the terminator
// is caught by AddressSanitizer rather than landing in a larger array.
#ifndef TARNWICK_FUZZ_EXACT_COPY_H
#define TARNWICK_FUZZ_EXACT_COPY_H

#include <cstring>
#include <memory>
#include <string_view>

namespace tarnwick::fuzz {

// A NUL-terminated copy of text in a block of text.size() + 1 bytes.
inline std::unique_ptr<char[]> exact_copy(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace tarnwick::fuzz

#endif
