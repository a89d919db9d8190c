// UTF-8 <-> UTF-16, strict: the validity check decides whether a received text is UTF-8 at all.
#include <algorithm>
#include <cstdint>

#include "base/codepage_internal.h"

namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // 0: not a well-formed sequence
};

// One sequence at the start of bytes (RFC 3629 table 4).
Decoded decode_one(std::string_view bytes) {
  // Reads through an unsigned type, so bytes from 0x80 up compare as positive numbers. bytes must
  // not be empty, as the lead is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t code_point;
  char32_t minimum;
  // 0xC0 and 0xC1 could only start overlong forms, 0xF5 and above would pass U+10FFFF, and 0x80 to
  // 0xBF are continuation bytes; none of them may lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  if (bytes.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  // The lead byte alone does not exclude these: E0 80 80 decodes to 0, below its minimum of 0x800,
  // ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF))
    return {0, 0};
  return {code_point, length};
}

// The bytes below 0x80 at the start of bytes.
std::size_t ascii_run(std::string_view bytes) {
  std::size_t run = 0;
  while (run < bytes.size() && static_cast<std::uint8_t>(bytes[run]) < 0x80) ++run;
  return run;
}

// Writes one to four bytes and returns how many; units needs room for four. U+00E9 becomes C3 A9.
std::size_t encode_one(char32_t code_point, char *units) {
  if (code_point < 0x80) {
    units[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    units[0] = static_cast<char>(0xC0 | (code_point >> 6));
    units[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    units[0] = static_cast<char>(0xE0 | (code_point >> 12));
    units[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    units[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  units[0] = static_cast<char>(0xF0 | (code_point >> 18));
  units[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  units[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  units[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

}  // namespace

// Alternates between skipping ASCII and checking one longer sequence. Empty input is valid.
bool utf8_valid(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(ascii_run(bytes));
    if (bytes.empty()) break;
    const Decoded decoded = decode_one(bytes);
    if (decoded.length == 0) return false;
    bytes.remove_prefix(decoded.length);
  }
  return true;
}

std::size_t utf8_to_wide(std::string_view bytes, char16_t *out, std::size_t out_size) {
  std::size_t written = 0;
  while (!bytes.empty()) {
    // Most text is ASCII: a run of it is copied unit for unit.
    const std::size_t run = std::min(ascii_run(bytes), out_size - 1 - written);
    for (std::size_t i = 0; i < run; ++i) out[written++] = static_cast<char16_t>(bytes[i]);
    bytes.remove_prefix(run);
    // Also keeps decode_one from being handed an empty text.
    if (bytes.empty() || written == out_size - 1) break;
    const Decoded decoded = decode_one(bytes);
    // A length of 0 would never advance, so the loop has to end here.
    if (decoded.length == 0) break;
    const std::size_t units = decoded.code_point < 0x10000 ? 1 : 2;
    // A surrogate pair goes in whole or not at all.
    if (written + units > out_size - 1) break;
    if (units == 1) {
      out[written++] = static_cast<char16_t>(decoded.code_point);
    } else {
      // U+1F600 has the offset 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
      const char32_t offset = decoded.code_point - 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (offset >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
    bytes.remove_prefix(decoded.length);
  }
  out[written] = u'\0';
  return written;
}

std::size_t utf8_from_wide(std::u16string_view text, char *out, std::size_t out_size) {
  std::size_t written = 0;
  WideReader reader(text);
  while (!reader.done()) {
    char32_t code_point = reader.next();
    if (code_point == kUnpairedSurrogate) code_point = U'?';
    char units[4];
    const std::size_t length = encode_one(code_point, units);
    // The sequence is encoded aside first, so a cut falls between characters: with out_size 4, "a"
    // followed by U+20AC would need 1 + 3 bytes of the 3 available, and only "a" is written.
    if (written + length > out_size - 1) break;
    for (std::size_t i = 0; i < length; ++i) out[written++] = units[i];
  }
  out[written] = '\0';
  return written;
}
