/*
 * Decodes the bytes to UTF-16, swaps control characters there one unit for one, and encodes the
 * result as UTF-8.
 */
#include "base/control_marks.h"

#include <memory>

#include "base/codepage.h"

std::string console_text(std::string_view bytes) {
  // Every byte gives at most one UTF-16 unit, and every unit at most three UTF-8 bytes.
  const std::size_t wide_size = bytes.size() + 1;
  const auto wide = std::make_unique<char16_t[]>(wide_size);
  const int units = codepage_to_wide(CODE_PAGE_UTF8, bytes, wide.get(), wide_size);
  if (units <= 0) return {};
  for (int i = 0; i < units; ++i) {
    char16_t &c = wide[static_cast<std::size_t>(i)];
    // The marks are tried first, so NEL (0x85), itself a C1 control, becomes U+2424 and not
    // U+FFFD.
    if (const char16_t mark = control_mark(c)) c = mark;
    else if (c >= 0x80 && c <= 0x9F) c = 0xFFFD;
  }
  // The text can grow: ESC, one byte, becomes U+241B, which takes three.
  const std::size_t out_size = 3 * static_cast<std::size_t>(units) + 1;
  const auto out = std::make_unique<char[]>(out_size);
  const int length = codepage_from_wide(
      CODE_PAGE_UTF8, std::u16string_view(wide.get(), static_cast<std::size_t>(units)), out.get(), out_size);
  return length > 0 ? std::string(out.get(), static_cast<std::size_t>(length)) : std::string();
}
