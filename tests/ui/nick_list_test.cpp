/*
 * Drives nick_list_edit and nick_list_merge_names on a real list box and reads the entries back
 * after each step. The fixture creates three tabs, fill puts the starting entries into tab 1, the
 * call under test runs, and nicks(1) gives the list in its own order. Two tables cover single
 * edits and merged NAMES replies, and the tests between them cover order, selection, decoding,
 * prefix symbols and size. The tests share the global client_state(), from which matching takes
 * the server's prefix symbols and the code page.
 */
#include "chat_fixture.h"

#include "platform/list_box.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Works on a copy, so the caller's list keeps its order. The sort compares UTF-16 units: "+"
// (0x2B) comes before "@" (0x40), and both before the letters. A literal compared with the result
// must be written in that order, as in {"@dave", "alice"}.
QStringList sorted(QStringList entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Tabs: .status, #chan (channel), bob (private).
class NickListTest : public ChatFixture {
protected:
  // The order of creation fixes the indices the tests use as plain numbers: 0 is .status, 1 is
  // #chan, 2 is bob. A failed ASSERT here keeps the test body from running, so a wrong index
  // cannot pass for a wrong result.
  void SetUp() override {
    ChatFixture::SetUp();
    ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
    ASSERT_EQ(create("#chan", CHAT_CHANNEL), 0);
    ASSERT_EQ(create("bob", CHAT_PLAIN), 0);
  }
  // The pointers are taken once all copies exist and nothing resizes them afterwards, so they stay
  // valid for the whole call. An empty reply passes a count of 0.
  void merge(const std::vector<std::string>& reply, const char16_t* channel = u"#chan") {
    std::vector<std::string> copies = reply;  // the tokenizer's names live in a writable line
    std::vector<char*> names;
    for (std::string& name : copies) names.push_back(name.data());
    nick_list_merge_names(tabs_, channel, names.data(), static_cast<int>(names.size()));
  }
};

// A nick of nullopt and an empty nick are different inputs: removing nullopt empties the list,
// removing "" fails with -1. The after list is compared in list order, not sorted.
struct EditCase {
  const char* description;
  QStringList before;
  std::optional<QString> nick;
  int mode;
  int result;
  QStringList after;
};

class NickEditTest : public NickListTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(NickEditTest, ChangesTheListByBareNick) {
  const EditCase& c = GetParam();
  fill(1, c.before);
  // The view points into the QString of the static case table, which outlives the call. Without a
  // nick it stays nullopt instead of turning into an empty view.
  std::optional<QStringView> nick;
  if (c.nick) nick = *c.nick;
  EXPECT_EQ(nick_list_edit(tabs_, 1, nick, c.mode), c.result);
  EXPECT_EQ(nicks(1), c.after);
}

// The bare nick is the text without its mode prefix. For five entries of bob the list order is
// "@bob", "@bob", "bob", "bob", "bob"; removing "bob" takes the first of them, a "@bob", although
// equal texts stand further down. Seventeen characters without a prefix are one more than a nick
// may have, so such an entry is not found even by its own text.
const EditCase kEditCases[] = {
    {"RemoveMatchesAnyPrefix", {"+bob"}, "@bob", NICK_REMOVE, 0, {}},
    {"RemoveOfAnAbsentNickFails", {"+bob"}, "alice", NICK_REMOVE, -1, {"+bob"}},
    {"RemoveIsCaseSensitive", {"Bob"}, "bob", NICK_REMOVE, -1, {"Bob"}},
    {"RemoveTakesOnlyTheFirstDuplicate", {"bob", "bob"}, "bob", NICK_REMOVE, 0, {"bob"}},
    {"RemoveTakesTheFirstInListOrder", {"bob", "@bob"}, "+bob", NICK_REMOVE, 0, {"bob"}},
    {"RemoveTakesOneOfManyEqualEntriesFirstInListOrder", {"bob", "@bob", "bob", "@bob", "bob"},
     "bob", NICK_REMOVE, 0, {"@bob", "bob", "bob", "bob"}},
    {"RemoveWithoutANickEmptiesTheList", {"a", "b"}, std::nullopt, NICK_REMOVE, 0, {}},
    {"RemoveOfAnOverlongNickFails", {"bob"}, QString(17, u'x'), NICK_REMOVE, -1, {"bob"}},
    {"RemoveOfAnEmptyNickFails", {"bob"}, "", NICK_REMOVE, -1, {"bob"}},
    {"AddKeepsDuplicates", {"bob"}, "bob", NICK_ADD, 0, {"bob", "bob"}},
    {"AddTakesTheTextAsGiven", {}, "@carol", NICK_ADD, 0, {"@carol"}},
    {"AddWithoutANickChangesNothing", {"bob"}, std::nullopt, NICK_ADD, 0, {"bob"}},
    {"AnotherModeChangesNothing", {"bob"}, "bob", 7, 0, {"bob"}},
    {"EntriesWithoutABareNickNeverMatch", {QString(17, u'x')}, QString(17, u'x'), NICK_REMOVE, -1,
     {QString(17, u'x')}},
};

INSTANTIATE_TEST_SUITE_P(Edits, NickEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.description); });

// Tabs 0 and 2 exist but are no channels; 3 and -1 lie outside the three tabs. Adding without a
// nick returns 0 on a channel tab, so the -1 here shows that the tab is checked before the nick.
TEST_F(NickListTest, TabsWithoutANickListRefuseEveryMode) {
  for (int tab : {0, 2, 3, -1})
    for (int mode : {NICK_ADD, NICK_REMOVE}) {
      EXPECT_EQ(nick_list_edit(tabs_, tab, u"bob", mode), -1) << "tab " << tab;
      EXPECT_EQ(nick_list_edit(tabs_, tab, std::nullopt, mode), -1) << "tab " << tab;
    }
}

struct MergeCase {
  const char* description;
  QStringList before;
  std::vector<std::string> reply;
  QStringList after;  // in any order
};

class NickMergeTest : public NickListTest, public ::testing::WithParamInterface<MergeCase> {};

// Both sides are sorted because the cases settle which entries remain and how many copies; the
// order has its own test below.
TEST_P(NickMergeTest, KeepsReplacesAndAdds) {
  const MergeCase& c = GetParam();
  fill(1, c.before);
  merge(c.reply);
  EXPECT_EQ(sorted(nicks(1)), sorted(c.after));
}

// Matching goes from list entry to reply name. With "bob" and "+bob" listed, the reply "@bob"
// replaces both, which leaves "@bob" twice. With "bob" listed and "@bob", "+bob" in the reply, the
// first name replaces the entry and the second is added beside it. An entry of 17 x does not match
// "@" plus 16 x, since it has no bare nick to compare.
const MergeCase kMergeCases[] = {
    {"AbsentMembersStayChangedOnesAreReplacedNewOnesAdded",
     {"alice", "bob"}, {"@bob", "carol"}, {"@bob", "alice", "carol"}},
    {"AnIdenticalReplyChangesNothing", {"@bob", "alice"}, {"alice", "@bob"}, {"@bob", "alice"}},
    {"IntoAnEmptyList", {}, {"@a", "+b", "c"}, {"@a", "+b", "c"}},
    {"DroppedPrefix", {"@bob"}, {"bob"}, {"bob"}},
    {"EveryEntryWithTheNickIsReplaced", {"bob", "+bob"}, {"@bob"}, {"@bob", "@bob"}},
    {"AMatchingEntryAmongDuplicatesStays", {"@bob", "bob"}, {"@bob"}, {"@bob", "@bob"}},
    {"MatchingIsCaseSensitive", {"Bob"}, {"bob"}, {"Bob", "bob"}},
    {"OnlyTheFirstReplyNameOfANickMatches", {"bob"}, {"@bob", "+bob"}, {"@bob", "+bob"}},
    {"NamesWithoutABareNickAreAdded", {"alice"}, {std::string(17, 'x')},
     {"alice", QString(17, u'x')}},
    {"EntriesWithoutABareNickStay", {QString(17, u'x')}, {"@" + std::string(16, 'x')},
     {QString(17, u'x'), "@" + QString(16, u'x')}},
    {"AnEmptyReplyChangesNothing", {"alice"}, {}, {"alice"}},
    {"Utf8Nicks", {"jörg", "@zoë"}, {"@jörg", "zoë"}, {"@jörg", "zoë"}},
};

INSTANTIATE_TEST_SUITE_P(Merges, NickMergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(NickListTest, AnIdenticalReplyLeavesTheEntriesInPlace) {
  fill(1, {"@bob", "alice", "carol"});
  ASSERT_TRUE(list(1)->setCurrentSelection(1));
  // The same three members in another order: the order of the reply alone must not count as a
  // change.
  merge({"alice", "@bob", "carol"});
  EXPECT_EQ(list(1)->currentSelection(), 1);  // a deleted and re-added entry loses it
  EXPECT_EQ(list(1)->textAt(1), "alice");
}

// The list's own order: case-insensitive, and equal texts in the order they were added, the
// replaced entries first, then the new names in the reply's order.
TEST_F(NickListTest, MergedNamesTakeTheOrderOfAddingThemOneByOne) {
  fill(1, {"Bob", "alice"});
  // "@alice" replaces "alice", while "Bob" matches none of the names because case counts, and
  // stays. "bob", "BOB", "Alice" and the second "bob" are then added in that order, which makes
  // six entries. Among the texts equal but for case, "Bob" comes first because it was there
  // before.
  merge({"bob", "BOB", "@alice", "Alice", "bob"});
  EXPECT_EQ(nicks(1), (QStringList{"@alice", "Alice", "Bob", "bob", "BOB", "bob"}));
}

// The list is narrower than its scrolling extent, so its as-needed bar shows and stays.
TEST_F(NickListTest, AShownListScrollsAcrossItsExtent) {
  fill(1, {"@op", "alice", "bob"});
  chat_window_select(tabs_, 1);
  window_->show();
  QScrollBar* bar = list(1)->horizontalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, 5000));
  EXPECT_EQ(list(1)->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(bar->maximum(), list(1)->horizontalExtent() - list(1)->viewport()->width());
  // The spy starts once the bar is visible, so the range changes of the first layout are not
  // counted. A bar that kept appearing and vanishing would change its range again during the wait.
  QSignalSpy range_changes(bar, &QScrollBar::rangeChanged);
  QTest::qWait(50);
  EXPECT_EQ(range_changes.count(), 0);
}

TEST_F(NickListTest, AReplyForAChannelWithoutATabChangesNothing) {
  fill(1, {"alice"});
  merge({"@alice", "bob"}, u"#elsewhere");
  merge({"@alice", "bob"}, u"bob");  // a private tab has no nick list
  EXPECT_EQ(nicks(1), (QStringList{"alice"}));
}

TEST_F(NickListTest, TheLocalCodePageIsWindows1252) {
  client_state().settings.code_page = 0;
  fill(1, {"jörg"});
  // Byte 0xF6 is ö in Windows-1252 and not valid UTF-8 before an "r", so the entry is matched only
  // if the reply is decoded by the code page. The escape ends at the "r", which is no hex digit.
  merge({"@j\xF6rg"});
  EXPECT_EQ(nicks(1), (QStringList{"@jörg"}));
}

TEST_F(NickListTest, EntriesAddedBehindTheListsBackStillMatch) {
  fill(1, {"alice"});
  // Goes straight into the list box, past the nick_list functions. The merge must still find
  // "+dave" and replace it, and the edit after it must find the replacement.
  list(1)->addSorted("+dave");
  merge({"@dave"});
  EXPECT_EQ(sorted(nicks(1)), (QStringList{"@dave", "alice"}));
  EXPECT_EQ(nick_list_edit(tabs_, 1, u"dave", NICK_REMOVE), 0);
  EXPECT_EQ(nicks(1), (QStringList{"alice"}));
}

TEST_F(NickListTest, NewPrefixSymbolsFromTheServerApply) {
  fill(1, {"%carl"});
  // "%" is not yet among the prefix symbols, so "carl" does not match "%carl". Once the symbols
  // change, the same entry is found without being added again.
  EXPECT_EQ(nick_list_edit(tabs_, 1, u"carl", NICK_REMOVE), -1);
  std::snprintf(client_state().session.prefix_symbols,
                sizeof client_state().session.prefix_symbols, "%s", "~&@%+");
  EXPECT_EQ(nick_list_edit(tabs_, 1, u"carl", NICK_REMOVE), 0);
  EXPECT_EQ(nicks(1), QStringList{});
}

// A nick of the server's full length (16) behind a mode prefix is a member like any other: a
// repeated NAMES adds no copy, a nick change and a part find the entry.
TEST_F(NickListTest, AFullLengthNickBehindAPrefixIsOneMember) {
  // Behind a prefix the entry is 17 characters long; a length limit applied before the prefix is
  // taken off would turn it into an entry that never matches.
  const std::string nick = "sixteencharsnick";
  ASSERT_EQ(nick.size(), 16u);
  merge({"@" + nick, "alice"});
  merge({"@" + nick, "alice"});
  EXPECT_EQ(sorted(nicks(1)), (QStringList{"@sixteencharsnick", "alice"}));
  merge({"+" + nick});
  EXPECT_EQ(sorted(nicks(1)), (QStringList{"+sixteencharsnick", "alice"}));
  // The renamed entry comes back without its "+", as the expected list below shows.
  chat_view_nick_renamed(tabs_, u"sixteencharsnick", u"sixteencharsnic2", u"renamed", nullptr,
                         BREAK_STAMPED);
  EXPECT_EQ(sorted(nicks(1)), (QStringList{"alice", "sixteencharsnic2"}));
  // fill adds to what is there: "alice" and the renamed entry are still listed after the removal.
  fill(1, {"@sixteencharsnick"});
  EXPECT_EQ(nick_list_edit(tabs_, 1, u"sixteencharsnick", NICK_REMOVE), 0);
  EXPECT_EQ(sorted(nicks(1)), (QStringList{"alice", "sixteencharsnic2"}));
}

// 10,000 members in 200 reply lines of 50, merged into an empty list and again into the full one;
// then one line that gives every second member of it voice.
TEST_F(NickListTest, ATenThousandMemberNamesMergesLikeItsLines) {
  std::vector<std::vector<std::string>> lines(200);
  for (int i = 0; i < 10000; ++i)
    lines[i / 50].push_back(std::string(i % 7 == 0 ? "@user" : "user").append(std::to_string(i)));
  for (int round = 0; round < 2; ++round)
    for (const auto& line : lines) merge(line);
  // Still 10,000 after the second round, so the repeated names added no copies.
  ASSERT_EQ(list(1)->count(), 10000);
  std::vector<std::string> voiced;
  // Gives 25 names, the even numbers 0 to 48. user0 loses its "@" and user2 gains a prefix, while
  // user1 and "@user7" are not in the line and stay as they were.
  for (int i = 0; i < 50; i += 2) voiced.push_back("+user" + std::to_string(i));
  merge(voiced);
  EXPECT_EQ(list(1)->count(), 10000);
  const QStringList entries = nicks(1);
  EXPECT_TRUE(entries.contains("+user0"));
  EXPECT_FALSE(entries.contains("@user0"));
  EXPECT_TRUE(entries.contains("+user2"));
  EXPECT_FALSE(entries.contains("user2"));
  EXPECT_TRUE(entries.contains("user1"));
  EXPECT_TRUE(entries.contains("@user7"));
}

}  // namespace
