// ASCII letters to lower case, nothing else changed: the quick path of the case-insensitive
// comparisons, which leave every other character to Unicode's tables.
#pragma once

constexpr char16_t lower_ascii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}
