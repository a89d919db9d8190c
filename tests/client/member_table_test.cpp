// The channel members' flat table against a plain map doing the same: random joins, parts and
// prefix changes over a few nicks (long probe runs that wrap past the array's end and shift back
// into each other's place on erase) and over many (growth), with nicks in changing case.
#include "client/member_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Folded nick -> (nick as added, prefixes).
using Model = std::map<std::string, std::pair<QString, std::uint32_t>>;

std::string folded(const QString& nick) { return nick.toLower().toStdString(); }

Model contents(const MemberTable& table) {
  Model seen;
  table.for_each([&](const MemberTable::Member& m) {
    seen.emplace(folded(m.nick.toString()), std::pair{m.nick.toString(), m.prefixes});
  });
  return seen;
}

struct Mix {
  const char* description;
  int nicks;  // distinct nicks drawn from
  int operations;
  int insert_percent;
};

void PrintTo(const Mix& mix, std::ostream* out) { *out << mix.description; }

class MemberTableTest : public ::testing::TestWithParam<Mix> {};

TEST_P(MemberTableTest, HoldsWhatAMapHoldsAfterEveryChange) {
  const Mix& mix = GetParam();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    MemberTable table;
    Model model;
    for (int step = 0; step < mix.operations; ++step) {
      QString nick = QStringLiteral("nick%1").arg(random() % static_cast<unsigned>(mix.nicks));
      if (random() % 2 == 0) nick = nick.toUpper();  // the same member in another case
      const auto known = model.find(folded(nick));
      const int roll = static_cast<int>(random() % 100);
      if (roll < mix.insert_percent) {
        if (known == model.end()) {
          const std::uint32_t prefixes = random() % 4;
          table.insert(nick, prefixes);
          model.emplace(folded(nick), std::pair{nick, prefixes});
        } else {
          MemberTable::Member* member = table.find(nick);
          ASSERT_NE(member, nullptr) << "seed " << seed << " step " << step;
          member->prefixes ^= 1;
          known->second.second ^= 1;
        }
      } else {
        ASSERT_EQ(table.erase(nick), known != model.end()) << "seed " << seed << " step " << step;
        if (known != model.end()) model.erase(known);
      }
      ASSERT_EQ(table.size(), model.size());
      // Every member, not just the one changed: an erase moves other members (with many nicks,
      // every hundredth step, to keep the test quick).
      if (mix.nicks > 20 && step % 100 != 0) continue;
      ASSERT_EQ(contents(table), model) << "seed " << seed << " step " << step;
    }
    ASSERT_EQ(contents(table), model) << "seed " << seed;
  }
}

const Mix kMixes[] = {
    {"FewNicksWrapAndShift", 5, 600, 55},
    {"ManyNicksGrowAndShrink", 300, 3000, 65},
    {"MostlyPartsOfAbsentNicks", 200, 800, 30},
};

INSTANTIATE_TEST_SUITE_P(Mixes, MemberTableTest, ::testing::ValuesIn(kMixes),
                         [](const auto& info) { return std::string(info.param.description); });

TEST(MemberTable, ReserveAndClearKeepTheMembersRight) {
  MemberTable table;
  table.reserve(200);
  const std::size_t reserved = table.capacity();
  EXPECT_GE(reserved * 4, 200u * 5);
  for (int i = 0; i < 200; ++i) table.insert(QStringLiteral("Member%1").arg(i), i % 3);
  EXPECT_EQ(table.capacity(), reserved) << "grew although room was reserved";
  ASSERT_NE(table.find(u"MEMBER41"), nullptr);
  EXPECT_EQ(table.find(u"member41")->nick.view(), u"Member41");
  EXPECT_EQ(table.find(u"member41")->prefixes, 2u);
  EXPECT_EQ(table.find(u"member200"), nullptr);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.capacity(), 0u);
  EXPECT_EQ(table.find(u"member41"), nullptr);
  EXPECT_FALSE(table.erase(u"member41"));
  table.insert(QStringLiteral("again"), 1);
  EXPECT_EQ(table.find(u"AGAIN")->prefixes, 1u);
}

// A NAMES reply's entries grow a big table four-fold at a time (one member past four fifths of
// 1,024 slots makes 4,096); members added one by one grow it two-fold; fit() gives the room back
// and keeps every member findable.
TEST(MemberTable, ANamesFillGrowsABigTableFourFoldAndFitGivesTheRoomBack) {
  MemberTable table;
  bool added = false;
  for (int i = 0; i < 820; ++i) table.find_or_insert(QStringLiteral("n%1").arg(i), 0, added);
  EXPECT_EQ(table.capacity(), 4096u);
  table.fit();
  EXPECT_EQ(table.capacity(), 2048u);
  for (int i = 0; i < 820; ++i) ASSERT_NE(table.find(QStringLiteral("N%1").arg(i)), nullptr) << i;
  table.fit();
  EXPECT_EQ(table.capacity(), 2048u);

  MemberTable joined;
  for (int i = 0; i < 820; ++i) joined.insert(QStringLiteral("j%1").arg(i), 0);
  EXPECT_EQ(joined.capacity(), 2048u);
}

// Copies share one block of characters and count its holders; the last one out frees it (the
// sanitizer build sees a leak or a use after free).
TEST(NickText, CopiesShareTheCharactersAndCountTheirHolders) {
  NickText alice(u"Alice");
  EXPECT_EQ(alice.holders(), 1u);
  {
    NickText copy = alice;
    NickText assigned(u"bob");
    assigned = copy;
    EXPECT_EQ(alice.holders(), 3u);
    EXPECT_EQ(assigned.view().utf16(), alice.view().utf16()) << "characters copied, not shared";
    NickText moved = std::move(assigned);
    EXPECT_EQ(alice.holders(), 3u);
    EXPECT_TRUE(assigned.isNull());
  }
  EXPECT_EQ(alice.holders(), 1u);
  EXPECT_EQ(alice.view(), u"Alice");
  EXPECT_EQ(alice, NickText(u"Alice"));
  EXPECT_FALSE(alice == NickText(u"alice")) << "the text itself, not folded";
  EXPECT_FALSE(NickText(u"").isNull()) << "an empty nick is still a member";
  EXPECT_TRUE(NickText(QStringView()).view().isEmpty());
  EXPECT_TRUE(NickText().isNull());
  alice = NickText();
  EXPECT_EQ(alice.holders(), 0u);
}

// Names that differ only outside ASCII letters stay apart; ASCII letters fold.
TEST(MemberTable, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(equal_folded(u"Bob[1]", u"bOB[1]"));
  EXPECT_FALSE(equal_folded(u"bob", u"bob_"));
  EXPECT_FALSE(equal_folded(u"jörg", u"JÖRG"));
  EXPECT_EQ(folded_hash(u"Alice"), folded_hash(u"aLICE"));
}

}  // namespace
