// Conversion between the core's wide text (UTF-16, char16_t) and the byte texts of a code page:
// 65001 is UTF-8, 0 is the local code page, Windows-1252 here.
//
// Both directions write at most out_size - 1 units into out and always terminate it; a text that
// does not fit is cut at the bound, never inside a UTF-8 sequence or a UTF-16 surrogate pair.
// They return the number of units written (terminator not counted), or -1 when out is null,
// out_size is not positive or the code page is neither 0 nor 65001.
#ifndef TARNWICK_PLATFORM_CODEPAGE_H
#define TARNWICK_PLATFORM_CODEPAGE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t CODE_PAGE_LOCAL = 0;
inline constexpr std::uint32_t CODE_PAGE_UTF8 = 65001;

// Bytes of code_page to wide text. Characters the page does not define become '?'. Text read as
// UTF-8 that is not valid UTF-8 (servers relay many legacy clients) is read as Windows-1252 as a
// whole instead, so that it stays legible.
int codepage_to_wide(std::uint32_t code_page, std::string_view bytes, char16_t *out,
                     std::size_t out_size);

// Wide text to bytes of code_page. Characters the page cannot hold, and unpaired surrogates,
// become '?'.
int codepage_from_wide(std::uint32_t code_page, std::u16string_view text, char *out,
                       std::size_t out_size);

#endif
