// Windows-1252, the handhelds' Western code page. The byte table comes from the C library's
// iconv once; afterwards each conversion is a table walk, safe from any thread.
#include <iconv.h>

#include <array>
#include <cstdint>

#include "base/codepage_internal.h"

namespace {

constexpr char16_t kUndefined = u'?';  // also what unconvertible characters become

// to_wide holds '?' for an unassigned byte; defined tells that filler from a real mapping.
struct Cp1252Table {
  std::array<char16_t, 256> to_wide{};
  bool defined[256]{};
};

// One byte through iconv; kUndefined for the five bytes the page leaves unassigned.
char16_t decode_byte(iconv_t converter, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  wchar_t wide[2] = {};
  char *in_ptr = in;
  char *out_ptr = reinterpret_cast<char *>(wide);
  std::size_t in_left = 1;
  std::size_t out_left = sizeof wide;
  // Puts the converter back into its initial state, so a byte that failed before cannot affect
  // this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0 || wide[0] > 0xFFFF)
    return 0;
  return static_cast<char16_t>(wide[0]);
}

Cp1252Table build_table() {
  Cp1252Table table;
  // The ASCII half does not depend on iconv: if the converter cannot be opened, these bytes still
  // convert and those from 0x80 up become '?'.
  for (int byte = 0; byte < 0x80; ++byte) {
    table.to_wide[byte] = static_cast<char16_t>(byte);
    table.defined[byte] = true;
  }
  iconv_t converter = iconv_open("WCHAR_T", "WINDOWS-1252");
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const char16_t wide =
        converter == reinterpret_cast<iconv_t>(-1) ? 0 : decode_byte(converter, byte);
    // decode_byte reports failure as 0. That cannot be mistaken for a character, since byte 0x00
    // was handled in the loop above.
    table.to_wide[byte] = wide ? wide : kUndefined;
    table.defined[byte] = wide != 0;
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  return table;
}

// Built at the first call; C++ makes concurrent first callers wait until the static is complete.
const Cp1252Table &table() {
  static const Cp1252Table built = build_table();
  return built;
}

// Searches the upper half of the page for the code point: U+20AC is found at byte 0x80, while a
// character the page lacks becomes '?'.
char encode(char32_t code_point) {
  if (code_point < 0x80) return static_cast<char>(code_point);
  const Cp1252Table &page = table();
  for (int byte = 0x80; byte < 0x100; ++byte)
    if (page.defined[byte] && page.to_wide[byte] == code_point) return static_cast<char>(byte);
  return static_cast<char>(kUndefined);
}

}  // namespace

std::size_t cp1252_to_wide(std::string_view bytes, char16_t *out, std::size_t out_size) {
  const Cp1252Table &page = table();
  std::size_t written = 0;
  for (const char byte : bytes) {
    // Keeps one unit for the terminator. An out_size of 0 would wrap around here, hence the
    // caller's check.
    if (written == out_size - 1) break;
    // A plain char may be negative from 0x80 up, so it is made unsigned before it serves as an
    // index.
    out[written++] = page.to_wide[static_cast<unsigned char>(byte)];
  }
  out[written] = u'\0';
  return written;
}

std::size_t cp1252_from_wide(std::u16string_view text, char *out, std::size_t out_size) {
  std::size_t written = 0;
  WideReader reader(text);
  // Each code point yields exactly one byte, so a surrogate pair becomes one '?', not two.
  while (!reader.done() && written < out_size - 1) {
    const char32_t code_point = reader.next();
    out[written++] = code_point == kUnpairedSurrogate ? static_cast<char>(kUndefined)
                                                      : encode(code_point);
  }
  out[written] = '\0';
  return written;
}
