// The whole client against a real InspIRCd whose PREFIX has six ranks, with other users on plain
// sockets and an operator who sets every rank: the nick list's order, prefixes kept through nick
// changes (another's and the user's own), a private talk that follows a rename, and a channel
// joined by hand with a key that comes back after the server ends the session.
#include <QTest>
#include <memory>
#include <stdexcept>

#include "client/client_state.h"
#include "inspircd_server.h"
#include "platform/line_edit.h"
#include "qt_test_support.h"
#include "ui/client_widgets.h"
#include "raw_user.h"
#include "session_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class InspircdSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    try {
      server_ = std::make_unique<tarnwick::test::InspircdServer>();
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << error.what();
    }
  }
  void TearDown() override {
    SessionTest::TearDown();
    server_.reset();
  }

  void type(const QString& line) {
    client_widgets().input_line->setText(line);
    QTest::keyClick(client_widgets().input_line, Qt::Key_Return);
  }
  bool lists(const QString& tab, const QStringList& nicks, int timeout_ms = 5000) {
    return spin_until([&] { return nicks_of(tab) == nicks; }, timeout_ms);
  }
  std::string why(const QString& tab) {
    return nicks_of(tab).join(u' ').toStdString() + "\n" + server_->log();
  }

  std::unique_ptr<tarnwick::test::InspircdServer> server_;
};

TEST_F(InspircdSessionTest, RanksKeepsPrefixesFollowsRenamesAndRejoins) {
  TestProfile profile;
  profile.port = server_->port_text();
  profile.channels = "#c";
  write_profile(profile);
  open_window();
  connect_client();
  ASSERT_TRUE(lists(u"#c"_s, {u"@me"_s})) << why(u"#c"_s);

  RawIrcUser op;
  ASSERT_TRUE(op.connect_as(server_->port(), "op")) << op.dump();
  op.send_line(std::string("OPER ") + server_->kOperName + " " + server_->kOperPassword);
  ASSERT_TRUE(op.wait_for(" 381 ")) << op.dump();
  std::vector<std::unique_ptr<RawIrcUser>> users;
  for (const char* nick : {"bravo", "foxtrot", "delta", "echo", "charlie"}) {
    users.push_back(std::make_unique<RawIrcUser>());
    ASSERT_TRUE(users.back()->connect_as(server_->port(), nick)) << users.back()->dump();
    users.back()->send_line("JOIN #c");
  }
  RawIrcUser& bravo = *users[0];
  RawIrcUser& charlie = *users[4];
  op.send_line("SAMODE #c +qohva bravo bravo delta echo charlie");
  // Each member by its highest prefix in the server's order, then by nick.
  const QStringList ranked = {u"~bravo"_s, u"&charlie"_s, u"@me"_s, u"%delta"_s, u"+echo"_s,
                              u"foxtrot"_s};
  ASSERT_TRUE(lists(u"#c"_s, ranked)) << why(u"#c"_s);

  charlie.send_line("NICK charlie2");
  type(u"/nick me2"_s);
  EXPECT_TRUE(lists(u"#c"_s, {u"~bravo"_s, u"&charlie2"_s, u"@me2"_s, u"%delta"_s, u"+echo"_s,
                              u"foxtrot"_s}))
      << why(u"#c"_s);

  bravo.send_line("PRIVMSG me2 :psst");
  ASSERT_TRUE(wait_for_line(u"bravo"_s, u"bravo: psst"_s));
  bravo.send_line("NICK bravo2");
  EXPECT_TRUE(wait_for_line(u"bravo2"_s, u"bravo is now bravo2"_s)) << lines_of(u"bravo2"_s).join(u'\n').toStdString();
  EXPECT_FALSE(tab_names().contains(u"bravo"_s));
  bravo.send_line("PRIVMSG me2 :still me");
  EXPECT_TRUE(wait_for_line(u"bravo2"_s, u"bravo2: still me"_s));

  op.send_line("JOIN #owners");
  op.send_line("MODE #owners +k sekrit");
  ASSERT_TRUE(op.wait_for("MODE #owners +k")) << op.dump();
  type(u"/join #owners sekrit"_s);
  ASSERT_TRUE(lists(u"#owners"_s, {u"@op"_s, u"me2"_s})) << why(u"#owners"_s);

  // The server ends the session: the client reconnects, with the profile's nick, and is back in
  // the channel it joined by hand as well as in the profile's.
  op.send_line("KILL me2 :server restart");
  EXPECT_TRUE(lists(u"#owners"_s, {u"@op"_s, u"me"_s}, 30000)) << why(u"#owners"_s);
  EXPECT_TRUE(lists(u"#c"_s, {u"~bravo2"_s, u"&charlie2"_s, u"%delta"_s, u"+echo"_s,
                              u"foxtrot"_s, u"me"_s}, 10000))
      << why(u"#c"_s);
}

// The profile's channels, one of them +k with its key in the entry: a real server lets the user
// into both only when the key pairs with its channel.
TEST_F(InspircdSessionTest, ProfileChannelWithItsKeyIsJoined) {
  RawIrcUser op;
  ASSERT_TRUE(op.connect_as(server_->port(), "op")) << op.dump();
  op.send_line("JOIN #locked");
  op.send_line("MODE #locked +k sekrit");
  ASSERT_TRUE(op.wait_for("MODE #locked +k")) << op.dump();

  TestProfile profile;
  profile.port = server_->port_text();
  profile.channels = "#open,#locked sekrit";
  write_profile(profile);
  open_window();
  connect_client();
  EXPECT_TRUE(lists(u"#locked"_s, {u"@op"_s, u"me"_s})) << why(u"#locked"_s);
  EXPECT_TRUE(lists(u"#open"_s, {u"@me"_s})) << why(u"#open"_s);
}
