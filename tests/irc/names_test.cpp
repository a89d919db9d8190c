// Naming rules, the case-insensitive search, the tokenizer and the session record's set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "irc/irc.h"
#include "irc/text.h"

namespace tarnwick::test {
namespace {

// The fixture leaves the record uninitialised, so irc_init in SetUp has to fill it before a test
// body reads it. A failed ASSERT in SetUp keeps the body from running.
class NamingRules : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", 0), 0); }
  irc_t irc;
};

TEST_F(NamingRules, ChannelNeedsAChantypeAndTwoToChannellenCharacters) {
  EXPECT_EQ(irc_validate_channel(&irc, "#a"), 0);
  EXPECT_EQ(irc_validate_channel(&irc, "#"), -1);
  EXPECT_EQ(irc_validate_channel(&irc, "&a"), -1);
  EXPECT_EQ(irc_validate_channel(&irc, "bob"), -1);
  // "#" and 199 letters make 200 characters, exactly the default channellen; the next line has 201
  // and is refused.
  EXPECT_EQ(irc_validate_channel(&irc, ("#" + std::string(199, 'c')).c_str()), 0);
  EXPECT_EQ(irc_validate_channel(&irc, ("#" + std::string(200, 'c')).c_str()), -1);
  // The rule reads chantypes from the record at each call, so the "&a" refused above passes once
  // "&" is in the set.
  std::strcpy(irc.chantypes, "#&");
  EXPECT_EQ(irc_validate_channel(&irc, "&a"), 0);
}

// A null bare and an empty one are different results: null refuses the entry, while "" means that
// nothing follows the prefix symbols.
struct GetNickCase {
  const char *name;
  std::string entry;
  const char *bare;  // nullptr: no bare nick
};

void PrintTo(const GetNickCase &c, std::ostream *out) { *out << c.name; }

// The default rules: prefix symbols "@+", nick length 16.
const GetNickCase kGetNickCases[] = {
    {"operator_prefix_skipped", "@alice", "alice"},
    {"two_prefixes_skipped", "@+bob", "bob"},
    {"no_prefix_kept", "carol", "carol"},
    {"empty_has_none", "", nullptr},
    {"only_symbols_give_empty", "@+", ""},
    {"symbol_inside_kept", "a@b", "a@b"},
    {"full_length_without_prefix", std::string(16, 'n'), "nnnnnnnnnnnnnnnn"},
    {"one_over_without_prefix", std::string(17, 'n'), nullptr},
    {"full_length_behind_operator", "@sixteencharsnick", "sixteencharsnick"},
    {"full_length_behind_two_prefixes", "@+" + std::string(16, 'v'), "vvvvvvvvvvvvvvvv"},
    {"one_over_behind_operator", "@" + std::string(17, 'n'), nullptr},
    {"one_over_behind_voice", "+" + std::string(17, 'n'), nullptr},
};

class GetNick : public ::testing::TestWithParam<GetNickCase> {
 protected:
  void SetUp() override { ASSERT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", 0), 0); }
  irc_t irc;
};

TEST_P(GetNick, LimitsTheNickAfterItsPrefix) {
  // GetParam() is const, and the call is given a writable buffer, so each row works on its own
  // copy.
  std::string entry = GetParam().entry;
  const char *bare = irc_get_nick(&irc, entry.data());
  if (GetParam().bare == nullptr) {
    EXPECT_EQ(bare, nullptr);
  } else {
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare, GetParam().bare);
    // The result points into the caller's entry and is no copy: for "@+bob" the size 5 less the
    // length 3 gives offset 2. For "@+" it is the terminator at offset 2.
    EXPECT_EQ(bare, entry.data() + (entry.size() - std::strlen(GetParam().bare)));  // into the entry
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, GetNick, ::testing::ValuesIn(kGetNickCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NamingRules, GetNickFollowsTheServersNickLength) {
  // The limit counts the nick without its symbol: "@abcd" leaves four characters and passes,
  // "@abcde" leaves five and is refused.
  irc.nicklen = 4;
  char op[] = "@abcd", longer[] = "@abcde";
  EXPECT_STREQ(irc_get_nick(&irc, op), "abcd");
  EXPECT_EQ(irc_get_nick(&irc, longer), nullptr);
}

TEST_F(NamingRules, NicklistSplitsAtBlanks) {
  // The doubled blank and the trailing one must not produce empty entries, so the count is 3. The
  // prefix symbols stay on; removing them is the work of irc_get_nick.
  char list[] = "@alice  +bob carol ";
  char *out[256];
  int count = 0;
  irc_tokenize_nicklist(&irc, list, out, &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(out[0], "@alice");
  EXPECT_STREQ(out[1], "+bob");
  EXPECT_STREQ(out[2], "carol");
}

TEST(FindNocase, FindsTheWordWithoutRegardToCase) {
  const char *text = "Hello BOB!";
  // "Hello " takes six characters, so the match begins at offset 6.
  EXPECT_EQ(find_nocase(text, "bob"), text + 6);
  EXPECT_EQ(find_nocase(text, "bobby"), nullptr);
  EXPECT_EQ(find_nocase("", "bob"), nullptr);
  // An empty word is found at the very start, even though an empty text finds nothing for a real
  // word.
  EXPECT_EQ(find_nocase(text, ""), text);
  // In Latin-1 these two bytes are the capital and small form of one letter and differ by 0x20, as
  // "A" and "a" do, so folding by that bit alone would wrongly match them.
  EXPECT_EQ(find_nocase("caf\xc9", "caf\xe9"), nullptr);  // only a to z fold
}

struct TokenizeCase {
  const char *name;
  std::string text;
  char separator;
  int budget;
  std::vector<std::string> words;
  const char *rest;  // nullptr: no rest
};

// Named rows read better in failure output than a byte dump.
void PrintTo(const TokenizeCase &c, std::ostream *out) { *out << c.name; }

// With budget 1, "a,,b,c" is cut at the first comma only, so the rest keeps the second one:
// ",b,c". With budget 2, "a b " uses up the blank after "b", which leaves an empty rest and not a
// null one.
const TokenizeCase kTokenizeCases[] = {
    {"empty_commas_skipped", "a,,b,c", ',', 10, {"a", "b", "c"}, nullptr},
    {"budget_one_splits_off_one_word", "a,,b,c", ',', 1, {"a"}, ",b,c"},
    {"only_separators", ",,,", ',', 10, {}, nullptr},
    {"empty_text", "", ',', 10, {}, nullptr},
    {"trailing_separator_at_budget_leaves_empty_rest", "a b ", ' ', 2, {"a", "b"}, ""},
};

class Tokenize : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(Tokenize, WordsAndRest) {
  const TokenizeCase &c = GetParam();
  std::string text = c.text;
  // The largest budget in the table is 10, so 16 slots are enough; a row with a budget over 16
  // needs a larger array.
  char *out[16];
  int count = 0;
  const char *rest = irc::tokenize(text.data(), c.separator, c.budget, out, &count);
  EXPECT_EQ(std::vector<std::string>(out, out + count), c.words);
  if (c.rest == nullptr)
    EXPECT_EQ(rest, nullptr);
  else
    EXPECT_STREQ(rest, c.rest);
}

INSTANTIATE_TEST_SUITE_P(Texts, Tokenize, ::testing::ValuesIn(kTokenizeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SessionRecord, InitRefusesMissingTextsAndLeavesTheRecordZeroed) {
  irc_t irc, zero;
  std::memset(&zero, 0, sizeof zero);
  // Filling the record with a non-zero byte first proves that the refused irc_init did the
  // clearing. The comparison covers the whole struct, padding included.
  std::memset(&irc, 0x5a, sizeof irc);
  EXPECT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "", "", "", 0), -1);
  EXPECT_EQ(std::memcmp(&irc, &zero, sizeof irc), 0);
  // From here on one argument is bad per call: a negative delay, then an empty host, port, user
  // and real name.
  EXPECT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", -1), -1);
  EXPECT_EQ(irc_init(&irc, "", "6667", "", "u", "r", "bob", "", "", 0), -1);
  EXPECT_EQ(irc_init(&irc, "h", "", "", "u", "r", "bob", "", "", 0), -1);
  EXPECT_EQ(irc_init(&irc, "h", "6667", "", "", "r", "bob", "", "", 0), -1);
  EXPECT_EQ(irc_init(&irc, "h", "6667", "", "u", "", "bob", "", "", 0), -1);
}

TEST(SessionRecord, InitStoresDefaultsAndTruncatesLongTexts) {
  irc_t irc;
  // Of 300 characters 255 are kept; a long host is cut, not refused.
  const std::string host(300, 'h');
  ASSERT_EQ(irc_init(&irc, host.c_str(), "6667", "", "u", "r", "bob", "MODE bob +i", "#a,#b", 250), 0);
  EXPECT_EQ(std::string(irc.host), host.substr(0, 255));
  EXPECT_STREQ(irc.prefix_modes, "ov");
  EXPECT_STREQ(irc.prefix_symbols, "@+");
  EXPECT_STREQ(irc.chantypes, "#");
  EXPECT_EQ(irc.channellen, 200);
  EXPECT_EQ(irc.nicklen, 16);
  EXPECT_STREQ(irc.password, "");
  EXPECT_STREQ(irc.perform, "MODE bob +i");
  EXPECT_STREQ(irc.channels, "#a,#b");
  EXPECT_EQ(irc.autojoin_delay, 250);
  EXPECT_EQ(irc.link_open, 0);
  irc_destroy(&irc);
  EXPECT_STREQ(irc.host, "");
}

}  // namespace
}  // namespace tarnwick::test
