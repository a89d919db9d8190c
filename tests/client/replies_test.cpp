// What the server answers the user's commands, against a scripted server: a refusal goes to the
// tab where the command was typed or to the tab it names, a /whois is told as one block in the
// tab where it was typed; and the record of sent commands keeps only the recent few.
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "client/server_replies.h"
#include "client/whois_replies.h"
#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "session_fixture.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"

using namespace Qt::StringLiterals;

namespace {

class RepliesTest : public SessionTest {
 protected:
  // Connected, in #c and #d, with #c selected.
  void join_and_select_c() {
    connect_with(TestProfile{});
    for (const char* line : {":me!u@h JOIN :#c", ":me!u@h JOIN :#d"})
      ASSERT_TRUE(server_.send_line(line));
    ASSERT_TRUE(sync_with_receive_thread());
    TabControl* tabs = client_widgets().tab_control;
    chat_window_select(tabs, chat_window_find(tabs, u"#c"));
    ASSERT_EQ(tabs->currentSelection(), chat_window_find(tabs, u"#c"));
  }

  void type(const QString& line) {
    client_widgets().input_line->setText(line);
    QTest::keyClick(client_widgets().input_line, Qt::Key_Return);
  }

  // Every tab's lines but the sync lines, "tab|line" without stamps.
  QStringList all_lines() const {
    QStringList all;
    for (const QString& tab : tab_names())
      for (const QString& line : lines_of(tab))
        if (!line.contains(u"sync-"_s)) all << tab + u'|' + without_stamp(line);
    return all;
  }
};

struct RefusalCase {
  const char* description;
  const char* typed;      // into the input line with #c selected
  const char* sent;       // what reaches the server
  const char* reply;      // the server's answer
  const char16_t* tab;    // where it is shown
  const char16_t* shown;  // as what
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.description; }

const RefusalCase kRefusals[] = {
    {"UnknownCommandInTheTabTyped", "/raw FOO bar", "FOO bar", ":srv 421 me FOO :Unknown command",
     u"#c", u"FOO: Unknown command"},
    {"MissingParametersInTheTabTyped", "/raw KICK", "KICK", ":srv 461 me KICK :Not enough parameters",
     u"#c", u"KICK: Not enough parameters"},
    {"UnknownChannelInTheTabTyped", "/raw KICK #nowhere bob", "KICK #nowhere bob",
     ":srv 403 me #nowhere :No such channel", u"#c", u"#nowhere: No such channel"},
    {"UnknownNickInTheTabTyped", "/raw PRIVMSG nobody :hi", "PRIVMSG nobody :hi",
     ":srv 401 me nobody :No such nick/channel", u"#c", u"nobody: No such nick/channel"},
    {"AChannelItNamesIsWhereItGoes", "/raw MODE #d +o bob", "MODE #d +o bob",
     ":srv 482 me #d :You're not channel operator", u"#d", u"#d: You're not channel operator"},
    {"ANickTypedToInItsOwnTab", "/msg nobody hi", "PRIVMSG nobody :hi",
     ":srv 401 me nobody :No such nick/channel", u"nobody", u"nobody: No such nick/channel"},
};

class RefusalTest : public RepliesTest, public ::testing::WithParamInterface<RefusalCase> {};

}  // namespace

TEST_P(RefusalTest, GoesToTheTabOfTheCommand) {
  const RefusalCase& c = GetParam();
  join_and_select_c();
  type(QString::fromLatin1(c.typed));
  ASSERT_TRUE(server_.wait_for_line(c.sent).has_value()) << server_.dump();
  ASSERT_TRUE(sync_with_receive_thread());
  const QStringList before = all_lines();
  ASSERT_TRUE(server_.send_line(c.reply));
  ASSERT_TRUE(sync_with_receive_thread());
  QStringList expected = before;
  expected << QString::fromUtf16(c.tab) + u'|' + QString::fromUtf16(c.shown);
  QStringList after = all_lines();
  expected.sort();
  after.sort();
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.description);
                         });

// The whole answer, in the tab where /whois was typed and in its order, with none of it in
// ".status"; an unknown nick says so there too.
TEST_F(RepliesTest, WhoisIsOneBlockInTheTabWhereItWasTyped) {
  setenv("TZ", "UTC", 1);
  tzset();
  join_and_select_c();
  const QStringList before = all_lines();
  type(u"/whois Bob"_s);
  ASSERT_TRUE(server_.wait_for_line("WHOIS Bob").has_value()) << server_.dump();
  for (const char* line : {
           ":srv 311 me bob ~b host.example * :Bob Builder",
           ":srv 319 me bob :@#c #d",
           ":srv 312 me bob irc.example :The test server",
           ":srv 330 me bob bobacct :is logged in as",
           ":srv 671 me bob :is using a secure connection",
           ":srv 338 me bob 192.0.2.7 :actually using host",
           ":srv 317 me bob 184 1700000000 :seconds idle, signon time",
           ":srv 301 me bob :gone fishing",
           ":srv 318 me bob :End of /WHOIS list.",
       })
    ASSERT_TRUE(server_.send_line(line));
  type(u"/whois ghost"_s);
  ASSERT_TRUE(server_.wait_for_line("WHOIS ghost").has_value()) << server_.dump();
  ASSERT_TRUE(server_.send_line(":srv 401 me ghost :No such nick/channel"));
  ASSERT_TRUE(server_.send_line(":srv 318 me ghost :End of /WHOIS list."));
  ASSERT_TRUE(sync_with_receive_thread());

  QStringList expected = before;
  for (const char16_t* line : {
           u"bob is bob!~b@host.example (Bob Builder)",
           u"bob is on @#c #d",
           u"bob is connected to irc.example (The test server)",
           u"bob is logged in as bobacct",
           u"bob uses a secure connection",
           u"bob: 192.0.2.7 actually using host",
           u"bob has been idle 3 min 4 s, signed on 2023-11-14 22:13:20",
           u"bob is away: gone fishing",
           u"ghost: No such nick/channel",
       })
    expected << u"#c|"_s + QString::fromUtf16(line);
  EXPECT_EQ(all_lines(), expected);
}

TEST(SpokenDuration, SaysTheTwoLargestUnits) {
  const std::pair<std::int64_t, const char16_t*> cases[] = {
      {0, u"0 s"}, {10, u"10 s"}, {59, u"59 s"}, {60, u"1 min 0 s"}, {184, u"3 min 4 s"},
      {3599, u"59 min 59 s"}, {7500, u"2 h 5 min"}, {90061, u"25 h 1 min"}};
  for (const auto& [seconds, spoken] : cases)
    EXPECT_EQ(spoken_duration(seconds), QString::fromUtf16(spoken)) << seconds;
}

// Refusals come within moments of what they refuse: an older command, or one beyond the most
// kept, no longer claims a reply.
TEST(SentCommands, KeepsTheRecentFewNewestFirst) {
  using Clock = SentCommands::Clock;
  SentCommands sent;
  const Clock::time_point start = Clock::now();
  const std::vector<QStringView> bob = {u"bob"};
  sent.note(u"PRIVMSG"_s, {u"bob"_s}, u"#old"_s, start);
  sent.note(u"PRIVMSG"_s, {u"bob"_s}, u"#new"_s, start + std::chrono::seconds(1));
  EXPECT_EQ(sent.tab_for(bob, start + std::chrono::seconds(2)), u"#new"_s);
  EXPECT_EQ(sent.tab_for({u"KICK"}, start + std::chrono::seconds(2)), std::nullopt);
  EXPECT_EQ(sent.tab_for({}, start + std::chrono::seconds(2)), u"#new"_s);
  EXPECT_EQ(sent.tab_for(bob, start + SentCommands::kKeptFor + std::chrono::seconds(2)),
            std::nullopt);
  for (int i = 0; i < SentCommands::kMostKept; ++i)
    sent.note(u"JOIN"_s, {u"#x"_s}, u"#x"_s, start + std::chrono::seconds(1));
  EXPECT_EQ(sent.tab_for(bob, start + std::chrono::seconds(2)), std::nullopt);
}
