/*
 * Checks the output buffer, picks the converter for a code page number, and supplies the reader
 * that turns UTF-16 units into code points.
 */
#include "base/codepage.h"

#include "base/codepage_internal.h"

// Call only while done() is false.
char32_t WideReader::next() {
  const char16_t unit = text_[pos_++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && pos_ < text_.size()) {
    const char16_t low = text_[pos_];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++pos_;
      // For example 0xD801 0xDC37 gives 0x10000 + (1 << 10) + 0x37 = 0x10437.
      return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  // Only one unit has been consumed, so the character after a lone surrogate is still read
  // normally.
  return kUnpairedSurrogate;
}

int codepage_to_wide(std::uint32_t code_page, std::string_view bytes, char16_t *out,
                     std::size_t out_size) {
  if (!out || out_size == 0) return -1;
  if (code_page == CODE_PAGE_UTF8 && utf8_valid(bytes))
    return static_cast<int>(utf8_to_wide(bytes, out, out_size));
  if (code_page == CODE_PAGE_UTF8 || code_page == CODE_PAGE_LOCAL)
    return static_cast<int>(cp1252_to_wide(bytes, out, out_size));
  return -1;
}

int codepage_from_wide(std::uint32_t code_page, std::u16string_view text, char *out,
                       std::size_t out_size) {
  if (!out || out_size == 0) return -1;
  if (code_page == CODE_PAGE_UTF8) return static_cast<int>(utf8_from_wide(text, out, out_size));
  if (code_page == CODE_PAGE_LOCAL) return static_cast<int>(cp1252_from_wide(text, out, out_size));
  return -1;
}
