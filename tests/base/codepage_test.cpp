/*
 * Checks the conversion between bytes and UTF-16 in both directions, for UTF-8 and for the local
 * code page. Two tables drive the parameterized tests, which cover decoding and encoding,
 * replacement characters, bounds and rejected arguments. Each buffer has one guard unit past the
 * size that the function is told, to show writes beyond it. The round trips then send whole
 * character ranges through both directions with buffers that are large enough, so a loss there
 * comes from the mapping and not from a cut.
 */
#include "base/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kRoomy = 256;

// out_size counts UTF-16 units with the terminator, while result counts the units written without
// it, or is -1 for a refusal. With a negative result, expected is not compared.
struct ToWideCase {
  const char *description;
  uint32_t code_page;
  std::string bytes;
  size_t out_size;
  std::u16string expected;
  int result;
};

class CodepageToWide : public testing::TestWithParam<ToWideCase> {};

TEST_P(CodepageToWide, DecodesIntoABoundedTerminatedBuffer) {
  const ToWideCase &c = GetParam();
  // The extra unit also gives the vector an element when out_size is 0. The '#' fill means that a
  // terminator can only come from the function.
  std::vector<char16_t> out(c.out_size + 1, u'#');  // one guard unit past the bound
  ASSERT_EQ(codepage_to_wide(c.code_page, c.bytes, out.data(), c.out_size), c.result);
  if (c.result < 0) return;
  EXPECT_EQ(std::u16string(out.data()), c.expected);
  EXPECT_EQ(out[c.out_size], u'#');
}

// A single invalid sequence makes the whole text count as Windows-1252: C3 A9 20 E9 gives four
// units, although C3 A9 alone is valid. A cut keeps whole characters: with room for 3, "a" and a
// surrogate pair would need 4 with the terminator, so only "a" stays. The literal "\xC3\xA9" "cd"
// is split because a hex escape would take in the following c and d.
const ToWideCase kToWideCases[] = {
    {"utf8_ascii", CODE_PAGE_UTF8, "hello", kRoomy, u"hello", 5},
    {"utf8_cyrillic_and_cjk", CODE_PAGE_UTF8, "\xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC",
     kRoomy, u"\u041f\u0440\u0438 \u65e5\u672c", 6},
    {"utf8_astral_becomes_surrogate_pair", CODE_PAGE_UTF8, "\xF0\x9F\x98\x80", kRoomy,
     u"\U0001F600", 2},
    {"utf8_lone_e9_read_as_1252", CODE_PAGE_UTF8, "caf\xE9", kRoomy, u"caf\u00e9", 4},
    {"utf8_cut_sequence_read_as_1252", CODE_PAGE_UTF8, "a\xC3", kRoomy, u"a\u00c3", 2},
    {"utf8_overlong_read_as_1252", CODE_PAGE_UTF8, "\xC0\xAF", kRoomy, u"\u00c0\u00af", 2},
    {"utf8_encoded_surrogate_read_as_1252", CODE_PAGE_UTF8, "\xED\xA0\x80", kRoomy,
     u"\u00ed\u00a0\u20ac", 3},
    {"utf8_mixed_with_invalid_read_as_1252_whole", CODE_PAGE_UTF8, "\xC3\xA9 \xE9", kRoomy,
     u"\u00c3\u00a9 \u00e9", 4},
    {"local_specials", CODE_PAGE_LOCAL, "\x80\x84\x99\x8A\x9F", kRoomy,
     u"\u20ac\u201e\u2122\u0160\u0178", 5},
    {"local_latin1", CODE_PAGE_LOCAL, "\xE9\xFC\xA0\xFF", kRoomy, u"\u00e9\u00fc\u00a0\u00ff", 4},
    {"local_undefined_bytes_become_question_marks", CODE_PAGE_LOCAL, "\x81\x8D\x8F\x90\x9D", kRoomy,
     u"?????", 5},
    {"cut_at_bound", CODE_PAGE_UTF8, "abcdef", 4, u"abc", 3},
    {"cut_after_a_sequence_between_ascii_runs", CODE_PAGE_UTF8, "ab\xC3\xA9" "cd", 4, u"ab\u00e9", 3},
    {"cut_never_splits_a_surrogate_pair", CODE_PAGE_UTF8, "a\xF0\x9F\x98\x80", 3, u"a", 1},
    {"local_cut_at_bound", CODE_PAGE_LOCAL, "\xE9\xE9\xE9", 3, u"\u00e9\u00e9", 2},
    {"room_for_terminator_only", CODE_PAGE_UTF8, "abc", 1, u"", 0},
    {"empty_text", CODE_PAGE_UTF8, "", kRoomy, u"", 0},
    {"unknown_code_page", 1251, "abc", kRoomy, u"", -1},
    {"no_room_at_all", CODE_PAGE_UTF8, "abc", 0, u"", -1},
};

// The descriptions become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, CodepageToWide, testing::ValuesIn(kToWideCases),
                         [](const auto &info) { return std::string(info.param.description); });

// Here out_size and result count bytes, again with and without the terminator.
struct FromWideCase {
  const char *description;
  uint32_t code_page;
  std::u16string text;
  size_t out_size;
  std::string expected;
  int result;
};

class CodepageFromWide : public testing::TestWithParam<FromWideCase> {};

TEST_P(CodepageFromWide, EncodesIntoABoundedTerminatedBuffer) {
  const FromWideCase &c = GetParam();
  std::vector<char> out(c.out_size + 1, '#');
  ASSERT_EQ(codepage_from_wide(c.code_page, c.text, out.data(), c.out_size), c.result);
  if (c.result < 0) return;
  EXPECT_EQ(std::string(out.data()), c.expected);
  EXPECT_EQ(out[c.out_size], '#');
}

// Two three-byte characters need 7 bytes with the terminator: 7 is an exact fit, and 6 leaves just
// the first. In the local page a surrogate pair turns into one question mark, not two. The number
// 1252 itself is refused; the page is reached through CODE_PAGE_LOCAL.
const FromWideCase kFromWideCases[] = {
    {"local_ascii", CODE_PAGE_LOCAL, u"hello", kRoomy, "hello", 5},
    {"local_latin1", CODE_PAGE_LOCAL, u"caf\u00e9", kRoomy, "caf\xE9", 4},
    {"local_specials", CODE_PAGE_LOCAL, u"\u20ac\u201e\u2122", kRoomy, "\x80\x84\x99", 3},
    {"local_unconvertible_become_question_marks", CODE_PAGE_LOCAL, u"\u65e5\u672c \U0001F600",
     kRoomy, "?? ?", 4},
    {"local_c1_control_is_not_in_the_page", CODE_PAGE_LOCAL, u"\u0081", kRoomy, "?", 1},
    {"local_cut_at_bound", CODE_PAGE_LOCAL, u"abcd", 3, "ab", 2},
    {"utf8_cyrillic", CODE_PAGE_UTF8, u"\u041f\u0440\u0438", kRoomy, "\xD0\x9F\xD1\x80\xD0\xB8", 6},
    {"utf8_astral", CODE_PAGE_UTF8, u"\U0001F600", kRoomy, "\xF0\x9F\x98\x80", 4},
    {"utf8_lone_surrogate_becomes_question_mark", CODE_PAGE_UTF8, u"a\xD800" u"b", kRoomy, "a?b", 3},
    {"utf8_cut_never_splits_a_sequence", CODE_PAGE_UTF8, u"a\u00e9", 3, "a", 1},
    {"utf8_cut_before_three_byte_sequence", CODE_PAGE_UTF8, u"\u65e5\u672c", 6, "\xE6\x97\xA5", 3},
    {"utf8_exact_fit", CODE_PAGE_UTF8, u"\u65e5\u672c", 7, "\xE6\x97\xA5\xE6\x9C\xAC", 6},
    {"utf8_cut_never_splits_an_astral_sequence", CODE_PAGE_UTF8, u"ab\U0001F600", 6, "ab", 2},
    {"unknown_code_page", 1252, u"abc", kRoomy, "", -1},
};

INSTANTIATE_TEST_SUITE_P(Texts, CodepageFromWide, testing::ValuesIn(kFromWideCases),
                         [](const auto &info) { return std::string(info.param.description); });

std::u16string round_trip(uint32_t code_page, const std::u16string &text) {
  // A UTF-16 unit takes at most three bytes in UTF-8 and a pair takes four, so four per unit and a
  // terminator always suffice.
  std::string bytes(4 * text.size() + 1, '\0');
  // Shrinks the string to the converted length, which removes the terminator. A result of -1 would
  // become a huge size and make resize throw.
  bytes.resize(codepage_from_wide(code_page, text, bytes.data(), bytes.size()));
  // No byte decodes to more than one unit, so the byte count plus the terminator is enough.
  std::u16string back(bytes.size() + 1, u'\0');
  back.resize(codepage_to_wide(code_page, bytes, back.data(), back.size()));
  return back;
}

TEST(CodepageRoundTrip, EveryCharacterOfWindows1252ThroughTheLocalPage) {
  std::u16string text;
  for (char16_t c = 0x20; c < 0x7F; ++c) text += c;
  // U+0080 to U+009F are left out, since the page holds other characters at those bytes.
  for (char16_t c = 0xA0; c <= 0xFF; ++c) text += c;
  // The 27 characters at bytes 0x80 to 0x9F; the remaining five of these 32 bytes are undefined.
  text += u"\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d"
          u"\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178";
  EXPECT_EQ(round_trip(CODE_PAGE_LOCAL, text), text);
}

TEST(CodepageRoundTrip, EveryCodePointThroughUtf8) {
  std::u16string text;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters of their own and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      text += static_cast<char16_t>(c);
    } else {
      // U+1F600 less 0x10000 is 0xF600: the upper bits give 0xD83D, the lower ten 0xDE00.
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  // EXPECT_EQ would print both strings on a failure, more than two million units each.
  EXPECT_TRUE(round_trip(CODE_PAGE_UTF8, text) == text);
}

}  // namespace
