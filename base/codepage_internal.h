// The two code pages behind codepage.h. Each writes into a bounded output like the public pair
// and returns the units written; the caller has checked out and out_size.
#ifndef TARNWICK_PLATFORM_CODEPAGE_INTERNAL_H
#define TARNWICK_PLATFORM_CODEPAGE_INTERNAL_H

#include <cstddef>
#include <string_view>

// true when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool utf8_valid(std::string_view bytes);
// Decodes bytes that utf8_valid accepted.
std::size_t utf8_to_wide(std::string_view bytes, char16_t *out, std::size_t out_size);
std::size_t utf8_from_wide(std::u16string_view text, char *out, std::size_t out_size);

std::size_t cp1252_to_wide(std::string_view bytes, char16_t *out, std::size_t out_size);
std::size_t cp1252_from_wide(std::u16string_view text, char *out, std::size_t out_size);

// Code points of one UTF-16 text, unpaired surrogates reported as kUnpaired.
inline constexpr char32_t kUnpairedSurrogate = 0xFFFFFFFF;
class WideReader {
 public:
  explicit WideReader(std::u16string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  char32_t next();

 private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
};

#endif
