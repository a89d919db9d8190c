// How the words after a channel command are read: the leading channel, the MODE lines for several
// nicks, and the mask a ban of a bare nick takes.
#include "ui/command_words.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the server's channel rule, which the code under test takes as a parameter. Two
// characters are the minimum, so a lone "#" stays an ordinary word.
bool hash_channel(QStringView name) { return name.size() >= 2 && name.startsWith(u'#'); }

struct ChannelCase {
  const char* description;
  const char* words;
  const char* tab;
  const char* channel;
  const char* rest;
};

// GoogleTest finds this by its name and prints the description in failure messages instead of the
// raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* out) { *out << c.description; }

// Only the first word can name the channel, and it wins over the tab: "#other bye now" typed in
// "#this" gives "#other" and "bye now". Without one the tab's name is used if it is a channel
// itself, so "bye" typed in "bob" gives an empty channel.
const ChannelCase kChannels[] = {
    {"LeadingChannelIsTheTarget", "#other bye now", "#this", "#other", "bye now"},
    {"LeadingChannelAlone", "#other", "#this", "#other", ""},
    {"WithoutOneTheTabsChannel", "bye now", "#this", "#this", "bye now"},
    {"NothingTyped", "", "#this", "#this", ""},
    {"ChannelLaterIsAWord", "text #other", "#this", "#this", "text #other"},
    {"PrivateTabWithoutChannel", "bye", "bob", "", "bye"},
    {"PrivateTabWithChannel", "#c bye", "bob", "#c", "bye"},
    {"LoneHashIsNoChannel", "# x", "bob", "", "# x"},
    {"BlanksAroundAreDropped", "  #c   a b  ", "bob", "#c", "a b"},
};

class ChannelWordsTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelWordsTest, ChannelAndRest) {
  const ChannelCase& c = GetParam();
  const ChannelWords words = channel_and_rest(QString::fromUtf8(c.words), QString::fromUtf8(c.tab), hash_channel);
  EXPECT_EQ(words.channel, QString::fromUtf8(c.channel));
  EXPECT_EQ(words.rest, QString::fromUtf8(c.rest));
}

INSTANTIATE_TEST_SUITE_P(Words, ChannelWordsTest, ::testing::ValuesIn(kChannels),
                         [](const auto& info) { return std::string(info.param.description); });

struct BatchCase {
  const char* description;
  QChar sign;
  QChar mode;
  QStringList nicks;
  int per_line;
  QStringList lines;
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.description; }

// The sign opens each line and the mode letter is repeated once for each nick on it. Four nicks at
// three a line give "-ooo a b c" and "-o d". A count of 0 is taken as 1, so the splitting still
// moves forward.
const BatchCase kBatches[] = {
    {"OneNick", u'+', u'o', {"a"}, 3, {"+o a"}},
    {"ExactlyALine", u'+', u'v', {"a", "b", "c"}, 3, {"+vvv a b c"}},
    {"OneOver", u'-', u'o', {"a", "b", "c", "d"}, 3, {"-ooo a b c", "-o d"}},
    {"ServersCount", u'+', u'o', {"a", "b", "c", "d", "e"}, 4, {"+oooo a b c d", "+o e"}},
    {"CountBelowOneIsOne", u'+', u'o', {"a", "b"}, 0, {"+o a", "+o b"}},
    {"NoNicksNoLines", u'+', u'o', {}, 3, {}},
};

class ModeBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ModeBatchTest, Lines) {
  const BatchCase& c = GetParam();
  EXPECT_EQ(member_mode_parameters(c.sign, c.mode, c.nicks, c.per_line), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Batches, ModeBatchTest, ::testing::ValuesIn(kBatches),
                         [](const auto& info) { return std::string(info.param.description); });

TEST(BanMask, ABareNickBansEveryHostOfItAMaskStays) {
  // Only a bare nick is completed, with any user and any host. "bo*" has neither "!" nor "@", so
  // the wildcard alone is enough to keep a mask as typed.
  EXPECT_EQ(ban_mask(u"bob"), QStringLiteral("bob!*@*"));
  EXPECT_EQ(ban_mask(u"*!*@spam.example"), QStringLiteral("*!*@spam.example"));
  EXPECT_EQ(ban_mask(u"bob!~b@h"), QStringLiteral("bob!~b@h"));
  EXPECT_EQ(ban_mask(u"bo*"), QStringLiteral("bo*"));
  EXPECT_EQ(ban_mask(u"*@h"), QStringLiteral("*@h"));
}

}  // namespace
