// The JOIN lines for a channel list with keys: keyed channels first in each line, their keys in
// the same order, lines within the protocol's limit.
#include "irc/join_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using tarnwick::irc::join_lines;
using tarnwick::irc::parse_channel_list;

struct JoinCase {
  const char* description;
  std::string list;
  std::vector<std::string> lines;
};

void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.description; }

std::string many(const char* first, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += (i > from ? ",#c" : first) + std::to_string(i);
  return text;
}

// 30-character channels: sixteen of them fill 495 bytes of a line, the seventeenth does not fit.
std::string long_channel(int i) { return "#" + std::string(27, 'x') + (i < 10 ? "0" : "") + std::to_string(i); }

std::string long_channels(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += (i > from ? "," : "") + long_channel(i);
  return text;
}

const JoinCase kJoinCases[] = {
    {"OneChannel", "#a", {"JOIN :#a"}},
    {"KeyedGoesFirst", "#a,#k key", {"JOIN #k,#a key"}},
    {"KeysInTheKeyedOrder", "#k1 one,#open,#k2 two", {"JOIN #k1,#k2,#open one,two"}},
    {"BlanksAroundWordsDropped", " #a ,  #k   key  ,,", {"JOIN #k,#a key"}},
    {"NothingToJoin", " , ,", {}},
    {"FirstTenEntriesOnly", many("#c", 1, 12), {"JOIN :" + many("#c", 1, 10)}},
    {"KeyBeginningWithAColonIsTheTrailingParameter", "#k :x", {"JOIN #k ::x"}},
};

class JoinLineTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinLineTest, PairsEveryKeyWithItsChannel) {
  EXPECT_EQ(join_lines(parse_channel_list(GetParam().list)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Lists, JoinLineTest, ::testing::ValuesIn(kJoinCases),
                         [](const auto& info) { return std::string(info.param.description); });

// More channels than one line holds (a rejoin after a reconnect has no ten-entry limit): each
// line stays within 510 bytes and has its own keyed channels first.
TEST(JoinLines, ALongListGoesInSeveralLinesEachKeyedFirst) {
  std::vector<tarnwick::irc::JoinEntry> entries;
  for (int i = 1; i <= 20; ++i) entries.push_back({long_channel(i), ""});
  entries.push_back({long_channel(21), "k21"});
  entries.push_back({long_channel(22), "k22"});
  const std::vector<std::string> lines = join_lines(entries);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "JOIN " + long_channels(21, 22) + "," + long_channels(1, 14) + " k21,k22");
  EXPECT_EQ(lines[1], "JOIN :" + long_channels(15, 20));
  for (const std::string& line : lines) EXPECT_LE(line.size(), 510u) << line;
}

}  // namespace
