// What the server tells of the members beside their nicks, on the whole client against a scripted
// server: the account a join names (extended-join) or account-notify tells, away state
// (away-notify) with the member dimmed in the nick list, a new user@host (chghost) without a quit
// or a join, user@host and every prefix from NAMES (userhost-in-names, multi-prefix), another
// member's invitation (invite-notify), and the malformed and out-of-place lines of each.
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/session_model.h"
#include "platform/list_box.h"
#include "session_fixture.h"

namespace {

using namespace Qt::StringLiterals;

struct FactsRow {
  const char* name;
  std::vector<std::string> lines;  // sent once the user is in #c with bob (b@old.host)
  QStringList shown;               // the lines #c gains, without their stamps
  QString nick;                    // whose facts are checked
  bool member;                     // whether #c lists them
  QString account;
  bool away;
  QString user_host;
  std::uint32_t prefixes = 0;
};
void PrintTo(const FactsRow& row, std::ostream* out) { *out << row.name; }

const std::string kAway = ":bob!b@old.host AWAY :gone fishing";

const FactsRow kFactsRows[] = {
    {"extended_join_names_the_account", {":carol!c@c.host JOIN #c carol_acc :Carol C"},
     {u"carol (account carol_acc) joined"_s}, u"carol"_s, true, u"carol_acc"_s, false, u"c@c.host"_s},
    {"extended_join_without_account", {":carol!c@c.host JOIN #c * :Carol C"}, {u"carol joined"_s},
     u"carol"_s, true, {}, false, u"c@c.host"_s},
    {"account_notify_is_kept_quietly", {":bob!b@old.host ACCOUNT bob_acc"}, {}, u"bob"_s, true,
     u"bob_acc"_s, false, u"b@old.host"_s},
    {"account_notify_logout", {":bob!b@old.host ACCOUNT bob_acc", ":bob!b@old.host ACCOUNT *"}, {},
     u"bob"_s, true, {}, false, u"b@old.host"_s},
    {"away_is_kept_quietly", {kAway}, {}, u"bob"_s, true, {}, true, u"b@old.host"_s},
    {"back_without_a_message", {kAway, ":bob!b@old.host AWAY"}, {}, u"bob"_s, true, {}, false,
     u"b@old.host"_s},
    {"back_with_an_empty_message", {kAway, ":bob!b@old.host AWAY :"}, {}, u"bob"_s, true, {}, false,
     u"b@old.host"_s},
    {"away_follows_a_rename", {kAway, ":bob!b@old.host NICK bobby"}, {u"nickchange bob -> bobby"_s},
     u"bobby"_s, true, {}, true, u"b@old.host"_s},
    {"away_stays_through_a_new_rank", {kAway, ":me!u@h MODE #c +o bob"}, {u"me sets modes +o bob"_s},
     u"bob"_s, true, {}, true, u"b@old.host"_s, 1},
    {"chghost_is_a_new_user_at_host_not_a_quit", {":bob!b@old.host CHGHOST bob2 new.host"}, {},
     u"bob"_s, true, {}, false, u"bob2@new.host"_s},
    {"invite_of_another_member", {":bob!b@old.host INVITE carol :#c"}, {u"bob invited carol to #c"_s},
     u"bob"_s, true, {}, false, u"b@old.host"_s},
    {"names_keeps_every_prefix_and_user_at_host", {":srv 353 me = #c :@+carol!c@c.host"}, {},
     u"carol"_s, true, {}, false, u"c@c.host"_s, 3},
    // Bad input: none of these changes anything.
    {"away_of_a_stranger_is_not_kept", {":zed!z@h AWAY :elsewhere"}, {}, u"zed"_s, false, {}, false, {}},
    {"account_without_its_word", {":bob!b@old.host ACCOUNT"}, {}, u"bob"_s, true, {}, false,
     u"b@old.host"_s},
    {"chghost_without_the_host", {":bob!b@old.host CHGHOST bob2"}, {}, u"bob"_s, true, {}, false,
     u"b@old.host"_s},
    {"extended_join_of_a_prefix_without_host", {":carol!c JOIN #c carol_acc :Carol"}, {}, u"carol"_s,
     false, {}, false, {}},
    {"a_quit_forgets_the_away_state", {kAway, ":bob!b@old.host QUIT :bye"}, {u"bob quit (bye)"_s},
     u"bob"_s, false, {}, false, {}},
};

class MemberFacts : public SessionTest, public ::testing::WithParamInterface<FactsRow> {
 protected:
  // In #c with bob, its tab shown so that the nick list follows each change as it comes.
  void SetUp() override {
    SessionTest::SetUp();
    connect_with(TestProfile{});
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#c"));
    ASSERT_TRUE(server_.send_line(":srv 353 me = #c :@me bob!b@old.host"));
    ASSERT_TRUE(server_.send_line(":srv 366 me #c :End of /NAMES list."));
    ASSERT_TRUE(sync_with_receive_thread());
    ASSERT_NE(view_of(u"#c"_s), nullptr);
    ASSERT_EQ(nicks_of(u"#c"_s), (QStringList{u"@me"_s, u"bob"_s}));
  }

  QStringList shown_lines() const {
    QStringList lines;
    for (const QString& line : lines_of(u"#c"_s)) lines << without_stamp(line);
    return lines;
  }

  // Whether the nick list shows text dimmed; nothing when it does not show text.
  std::optional<bool> dimmed(const QString& text) const {
    ListBox* list = nick_list_of(u"#c"_s);
    for (int i = 0; list != nullptr && i < list->count(); ++i)
      if (list->textAt(i) == text) return list->isDimmed(i);
    return std::nullopt;
  }
};

TEST_P(MemberFacts, AreKeptAndShownAsTheServerTells) {
  const FactsRow& row = GetParam();
  const QStringList before = shown_lines();
  for (const std::string& line : row.lines) ASSERT_TRUE(server_.send_line(line));
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_EQ(shown_lines().mid(before.size()), row.shown);
  const SessionModel& model = session_model();
  const std::optional<Member> member = model.member(u"#c"_s, row.nick);
  ASSERT_EQ(member.has_value(), row.member);
  EXPECT_EQ(model.is_away(row.nick), row.away);
  EXPECT_EQ(model.account(row.nick), row.account);
  if (!member) return;
  EXPECT_EQ(member->user_host, row.user_host);
  EXPECT_EQ(member->account, row.account);
  EXPECT_EQ(member->away_message.isNull(), !row.away);
  EXPECT_EQ(member->prefixes, row.prefixes);
  EXPECT_EQ(dimmed(model.shown_member(*member)), std::optional<bool>(row.away)) << nicks_of(u"#c"_s).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, MemberFacts, ::testing::ValuesIn(kFactsRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A list that was not following (its tab in the background) reads who is away when it is shown;
// a disconnect forgets every member's facts.
TEST_F(MemberFacts, AListShownLaterDimsTheAwayAndADisconnectForgetsThem) {
  ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#d"));
  ASSERT_TRUE(server_.send_line(":srv 353 me = #d :me bob!b@old.host carol!c@c.host"));
  ASSERT_TRUE(server_.send_line(":srv 366 me #d :End of /NAMES list."));
  ASSERT_TRUE(server_.send_line(kAway));
  ASSERT_TRUE(server_.send_line(":carol!c@c.host ACCOUNT carol_acc"));
  ASSERT_TRUE(sync_with_receive_thread());
  ListBox* list = nick_list_of(u"#d"_s);
  ASSERT_NE(list, nullptr);
  QStringList dimmed_entries;
  for (int i = 0; i < list->count(); ++i)
    if (list->isDimmed(i)) dimmed_entries << list->textAt(i);
  EXPECT_EQ(dimmed_entries, QStringList{u"bob"_s});
  EXPECT_EQ(session_model().account(u"CAROL"_s), u"carol_acc"_s);
  session_model().set_state(ConnectionState::Offline);
  EXPECT_FALSE(session_model().is_away(u"bob"_s));
  EXPECT_TRUE(session_model().account(u"carol"_s).isEmpty());
}

}  // namespace
