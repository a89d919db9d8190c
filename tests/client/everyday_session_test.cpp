// The everyday commands' answers through the whole client against a scripted server: the NAMES
// the user asked for shown in the tab where it was typed and the client's own NAMES silent, the
// round trip of /ping to a nick and to the server, and the ignore list hiding a sender's lines
// while their joins stay, kept in the profile file.
#include "session_fixture.h"

#include "qt_test_support.h"

#include "client/session_model.h"
#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"

#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

class EverydayCommands : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    TestProfile profile;
    profile.client_keys = "ignore=spammer\n";
    connect_with(profile);
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#c"));
    ASSERT_TRUE(server_.send_line(":srv 353 me = #c :@me bob"));
    ASSERT_TRUE(server_.send_line(":srv 366 me #c :End of /NAMES list."));
    ASSERT_TRUE(spin_until([&] { return nicks_of("#c").size() == 2; }));
    TabControl* tabs = client_widgets().tab_control;
    chat_window_select(tabs, chat_window_find(tabs, u"#c"));
  }

  void type(const QString& line) {
    client_widgets().input_line->setText(line);
    QTest::keyClick(client_widgets().input_line, Qt::Key_Return);
  }

  // The line the client sent that begins with prefix, once it came.
  std::string sent(const std::string& prefix) {
    const std::optional<std::size_t> at = server_.wait_for_line(prefix);
    return at ? server_.lines()[*at].text : std::string();
  }

  // Waits until a line of tab, after its stamp, matches pattern whole.
  bool shows(const QString& tab, const QString& pattern) const {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    return spin_until([&] {
      for (const QString& line : lines_of(tab))
        if (whole.match(without_stamp(line)).hasMatch()) return true;
      return false;
    });
  }

  std::string profile_file() const {
    std::ifstream in(folder_ / "program" / "test.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(EverydayCommands, OnlyTheNamesTheUserAskedForAreShownWhereTheyWereTyped) {
  // A member-mode change makes the client refresh the nick list: its reply shows nothing.
  const std::size_t before = server_.lines().size();
  ASSERT_TRUE(server_.send_line(":bob!u@h MODE #c +o bob"));
  // The refresh goes out from the receive thread once the line has been shown.
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_TRUE(server_.wait_for_line("NAMES #c", 5s, before)) << server_.dump();
  ASSERT_TRUE(server_.send_line(":srv 353 me = #c :@me @bob"));
  ASSERT_TRUE(server_.send_line(":srv 366 me #c :End of /NAMES list."));
  ASSERT_TRUE(spin_until([&] { return nicks_of("#c").contains("@bob"); }));

  type("/names");
  ASSERT_TRUE(server_.wait_for_line("NAMES #c", 5s, before + 1)) << server_.dump();
  ASSERT_TRUE(server_.send_line(":srv 353 me = #c :@me @bob carol"));
  ASSERT_TRUE(server_.send_line(":srv 366 me #c :End of /NAMES list."));
  EXPECT_TRUE(shows("#c", "#c: 3 members: @me @bob carol")) << text_of("#c").toStdString();
  // Another channel's list, asked from #c, is shown in #c too, named as the server names it.
  type("/names #elsewhere");
  ASSERT_TRUE(server_.wait_for_line("NAMES #elsewhere"));
  ASSERT_TRUE(server_.send_line(":srv 353 me = #elsewhere :dave"));
  ASSERT_TRUE(server_.send_line(":srv 366 me #ELSEWHERE :End of /NAMES list."));
  EXPECT_TRUE(shows("#c", "#ELSEWHERE: 1 member: dave")) << text_of("#c").toStdString();

  ASSERT_TRUE(sync_with_receive_thread());
  for (const QString& tab : tab_names()) {
    EXPECT_FALSE(text_of(tab).contains("End of /NAMES")) << tab.toStdString();
    EXPECT_EQ(text_of(tab).count(QRegularExpression(" members?: ")), tab == "#c" ? 2 : 0)
        << tab.toStdString();
  }
}

TEST_F(EverydayCommands, PingShowsTheRoundTripOfANickAndOfTheServer) {
  type("/ping bob");
  const std::string request = sent("PRIVMSG bob :\1PING ");
  ASSERT_FALSE(request.empty()) << server_.dump();
  ASSERT_EQ(request.back(), '\1');
  const std::string token = request.substr(std::strlen("PRIVMSG bob :\1PING "),
                                           request.size() - std::strlen("PRIVMSG bob :\1PING ") - 1);
  ASSERT_FALSE(token.empty());
  // A reply with a token the user never sent is only a notice.
  ASSERT_TRUE(server_.send_line(":bob!u@h NOTICE me :\1PING 12345\1"));
  ASSERT_TRUE(server_.send_line(":bob!u@h NOTICE me :\1PING " + token + "\1"));
  EXPECT_TRUE(shows("#c", R"(bob: ping reply in \d+\.\d\d s)")) << text_of("#c").toStdString();

  type("/ping");
  const std::string ping = sent("PING :");
  ASSERT_FALSE(ping.empty()) << server_.dump();
  ASSERT_NE(ping.substr(6), token) << "every question has its own token";
  ASSERT_TRUE(server_.send_line(":srv PONG srv :" + ping.substr(6)));
  EXPECT_TRUE(shows("#c", R"(srv: ping reply in \d+\.\d\d s)")) << text_of("#c").toStdString();
  // Answered once: the same reply again is no answer of the user's.
  ASSERT_TRUE(server_.send_line(":bob!u@h NOTICE me :\1PING " + token + "\1"));
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_EQ(text_of("#c").count("ping reply"), 2) << text_of("#c").toStdString();
  EXPECT_FALSE(text_of(".status").contains("ping reply")) << text_of(".status").toStdString();
}

TEST_F(EverydayCommands, IgnoredSendersAreHiddenTheirJoinsStayAndTheListIsKept) {
  const char* hidden[] = {
      ":spammer!s@h PRIVMSG #c :buy now",
      ":spammer!s@h PRIVMSG me :buy privately",
      ":SPAMMER!s@h NOTICE me :buy noticed",
      ":spammer!s@h PRIVMSG #c :\1" "ACTION buys loudly\1",
      ":spammer!s@h PRIVMSG me :\1VERSION\1",
      ":spammer!s@h INVITE me :#buying",
  };
  for (const char* line : hidden) ASSERT_TRUE(server_.send_line(line));
  ASSERT_TRUE(server_.send_line(":spammer!s@h JOIN :#c"));
  ASSERT_TRUE(server_.send_line(":bob!u@h PRIVMSG #c :after the spam"));
  ASSERT_TRUE(shows("#c", "bob: after the spam"));
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_TRUE(nicks_of("#c").contains("spammer")) << nicks_of("#c").join(' ').toStdString();
  EXPECT_FALSE(tab_names().contains("spammer")) << tab_names().join(' ').toStdString();
  for (const QString& tab : tab_names()) {
    EXPECT_FALSE(text_of(tab).contains("buy")) << tab.toStdString() << text_of(tab).toStdString();
    EXPECT_FALSE(text_of(tab).contains("VERSION")) << tab.toStdString();
  }

  type("/ignore *!*@BAD.example");
  EXPECT_TRUE(shows("#c", "Ignoring \\*!\\*@BAD.example"));
  type("/unignore SpAmmer");
  EXPECT_TRUE(shows("#c", "No longer ignoring SpAmmer"));
  EXPECT_NE(profile_file().find("ignore=*!*@BAD.example\n"), std::string::npos) << profile_file();
  ASSERT_TRUE(server_.send_line(":x!y@bad.example PRIVMSG #c :hidden by host"));
  ASSERT_TRUE(server_.send_line(":spammer!s@h PRIVMSG #c :heard again"));
  EXPECT_TRUE(shows("#c", "spammer: heard again"));
  EXPECT_FALSE(text_of("#c").contains("hidden by host"));

  type("/ignore");
  EXPECT_TRUE(shows("#c", "Ignored: \\*!\\*@BAD.example"));
  type("/unignore nobody");
  EXPECT_TRUE(shows("#c", "nobody is not ignored"));
}

}  // namespace
