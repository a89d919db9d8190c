// The channels' nick lists as views of the session model's members: exact texts go and come, in
// the list's order of rank symbols and then the user's collation; tabs without a list refuse.
#include "chat_fixture.h"

#include "platform/list_box.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Tabs: .status, #chan (channel, selected), bob (private). The channel is on screen, so its list
// takes each change as it comes; one in the background reads the session model when first shown.
class NickListTest : public ChatFixture {
protected:
  void SetUp() override {
    ChatFixture::SetUp();
    ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
    ASSERT_EQ(create("#chan", CHAT_CHANNEL), 0);
    ASSERT_EQ(create("bob", CHAT_PLAIN), 0);
    ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  }
};

struct ChangeCase {
  const char* description;
  QString symbols;
  QStringList before;
  QStringList gone;
  QStringList came;
  QStringList after;  // in list order
};

class NickChangeTest : public NickListTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(NickChangeTest, TakesTheGoneAndAddsTheComeInTheListsOrder) {
  const ChangeCase& c = GetParam();
  list(1)->setRankSymbols(c.symbols);
  fill(1, c.before);
  nick_list_change(tabs_, u"#CHAN", c.gone, c.came);
  EXPECT_EQ(nicks(1), c.after);
}

const ChangeCase kChangeCases[] = {
    {"RanksBySymbolThenByName", "!~&@%+", {}, {},
     {"~bravo", "foxtrot", "%delta", "+echo", "&charlie", "@alpha", "!zulu", "Bravo2"},
     {"!zulu", "~bravo", "&charlie", "@alpha", "%delta", "+echo", "Bravo2", "foxtrot"}},
    {"GoneTakesTheExactTextOnly", "@+", {"@bob", "bob", "+bob"}, {"bob"}, {},
     {"@bob", "+bob"}},
    {"AGoneTextThatIsNotThereChangesNothing", "@+", {"alice"}, {"@alice", "Alice"}, {},
     {"alice"}},
    {"APrefixChangeIsOneGoneAndOneCome", "@+", {"@bob", "alice"}, {"@bob"}, {"+bob"},
     {"+bob", "alice"}},
    {"AnEmptyTextIsUnranked", "@+", {}, {}, {"bob", "", "@op"}, {"@op", "", "bob"}},
    {"WithoutRankSymbolsTheTextsOrderAlone", "", {"@op", "+voice"}, {}, {"alice", "_x"},
     {"_x", "@op", "+voice", "alice"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, NickChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(NickListTest, NewRankSymbolsSortTheListAgain) {
  fill(1, {"alice", "@op", "%carl"});
  list(1)->setRankSymbols("%@");
  EXPECT_EQ(nicks(1), (QStringList{"%carl", "@op", "alice"}));
  list(1)->setRankSymbols("");  // the collation puts "@" before "%"
  EXPECT_EQ(nicks(1), (QStringList{"@op", "%carl", "alice"}));
}

TEST_F(NickListTest, TabsWithoutANickListChangeNothing) {
  fill(1, {"alice"});
  nick_list_change(tabs_, u"#elsewhere", {"alice"}, {"bob"});
  nick_list_change(tabs_, u"bob", {"alice"}, {"bob"});  // a private tab has no nick list
  nick_list_clear(tabs_, u".status");
  EXPECT_EQ(nicks(1), (QStringList{"alice"}));
  nick_list_clear(tabs_, u"#chan");
  EXPECT_EQ(nicks(1), QStringList{});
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

}  // namespace
