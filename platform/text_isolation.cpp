#include "platform/text_isolation.h"

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool opens_isolate(char16_t c) { return c >= 0x2066 && c <= 0x2068; }

bool is_direction_control(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic and their presentation forms; the
// right-to-left scripts outside the first plane start in its high surrogates D802 to D803
// (U+10800 to U+10FFF) and D83A to D83B (U+1E800 to U+1EFFF).
bool is_right_to_left(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0xD802 && c <= 0xD803) ||
         (c >= 0xD83A && c <= 0xD83B);
}

// Every right-to-left letter and direction control lies at U+0590 or above; text below it, nearly
// every line, is cleared by one pass without branches, which the compiler can vectorise.
bool is_below_right_to_left(std::u16string_view text) {
  unsigned high = 0;
  for (char16_t c : text) high |= c >= 0x0590;
  return high == 0;
}

} // namespace

bool may_reorder(std::u16string_view text) {
  if (is_below_right_to_left(text)) return false;
  for (char16_t c : text)
    if (is_right_to_left(c) || is_direction_control(c)) return true;
  return false;
}

std::u16string isolate_outside_text(std::u16string_view text) {
  if (!may_reorder(text)) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size() + 4);
  out.push_back(kFirstStrongIsolate);
  int open = 0;
  for (char16_t c : text) {
    if (c == kPopIsolate) {
      if (open == 0) continue;
      --open;
    } else if (opens_isolate(c)) {
      ++open;
    }
    out.push_back(c);
  }
  out.append(static_cast<std::size_t>(open), kPopIsolate);
  out.push_back(kPopIsolate);
  return out;
}
