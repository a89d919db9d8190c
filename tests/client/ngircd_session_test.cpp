// The whole client against a real ngircd, with a second user on a plain socket: joins, talk both
// ways, a private message, op and deop, a topic, a nick change, a kick and a quit, checked in the
// client's tabs, lines and nick lists.
#include <QTest>
#include <memory>
#include <stdexcept>

#include "client/client_state.h"
#include "ngircd_server.h"
#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "qt_test_support.h"
#include "raw_user.h"
#include "session_fixture.h"

using namespace Qt::StringLiterals;

class NgircdSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    try {
      ngircd_ = std::make_unique<tarnwick::test::NgircdServer>();
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << error.what();
    }
  }
  void TearDown() override {
    SessionTest::TearDown();
    ngircd_.reset();
  }

  // Sends a raw line from the client, as the status tab's input would.
  void client_raw(const char* line) {
    char* args[] = {const_cast<char*>(line)};
    ASSERT_EQ(irc_send_message(&client_state().session, IRC_SEND_RAW, args, 1), 0);
  }
  bool shows(const QString& tab, const QString& text) { return wait_for_line(tab, text); }

  // Connects with profile to the server's channel "#t" and brings another user into it.
  void meet_in_channel(TestProfile profile, RawIrcUser& other, const char* nick) {
    profile.port = ngircd_->port_text();
    profile.channels = "#t";
    write_profile(profile);
    open_window();
    connect_client();
    ASSERT_TRUE(spin_until([&] { return tab_names().contains(u"#t"_s); })) << ngircd_->log();
    ASSERT_TRUE(other.connect_as(ngircd_->port(), nick)) << other.dump();
    other.send_line("JOIN #t");
    ASSERT_TRUE(shows(u"#t"_s, QString::fromUtf8(nick) + u" joined"_s));
  }
  bool lists(const QString& tab, const QStringList& nicks) {
    return spin_until([&] { return nicks_of(tab) == nicks; });
  }

  std::unique_ptr<tarnwick::test::NgircdServer> ngircd_;
};

TEST_F(NgircdSessionTest, TalksWithAnotherUserThroughAChannelsLife) {
  TestProfile profile;
  profile.port = ngircd_->port_text();
  profile.channels = "#t";
  write_profile(profile);
  open_window();
  connect_client();
  const QString channel = u"#t"_s;
  ASSERT_TRUE(spin_until([&] { return tab_names().contains(channel); })) << ngircd_->log();
  ASSERT_TRUE(lists(channel, {u"@me"_s}));

  RawIrcUser bob;
  ASSERT_TRUE(bob.connect_as(ngircd_->port(), "bob")) << bob.dump();
  bob.send_line("JOIN #t");
  EXPECT_TRUE(shows(channel, u"bob joined"_s));
  EXPECT_TRUE(lists(channel, {u"@me"_s, u"bob"_s}));

  bob.send_line("PRIVMSG #t :hello there");
  EXPECT_TRUE(shows(channel, u"bob: hello there"_s));

  QTest::mouseClick(client_widgets().tab_control, Qt::LeftButton, {},
                    client_widgets().tab_control->tabRect(1).center());
  QTest::keyClicks(client_widgets().input_line, u"hi bob"_s);
  QTest::keyClick(client_widgets().input_line, Qt::Key_Return);
  EXPECT_TRUE(bob.wait_for("PRIVMSG #t :hi bob")) << bob.dump();

  bob.send_line("PRIVMSG me :psst");
  EXPECT_TRUE(shows(u"bob"_s, u"bob: psst"_s));

  client_raw("MODE #t +o bob");
  EXPECT_TRUE(shows(channel, u"me sets modes +o bob"_s));
  EXPECT_TRUE(lists(channel, {u"@bob"_s, u"@me"_s})) << "the NAMES reply brought the new prefix";

  bob.send_line("TOPIC #t :new topic");
  EXPECT_TRUE(shows(channel, u"Topic changed by bob to 'new topic'"_s));

  bob.send_line("NICK robert");
  EXPECT_TRUE(shows(channel, u"nickchange bob -> robert"_s));
  EXPECT_TRUE(lists(channel, {u"@me"_s, u"@robert"_s})) << "the rename keeps the prefix";
  EXPECT_TRUE(shows(u"robert"_s, u"bob is now robert"_s)) << "the private talk follows the nick";

  bob.send_line("MODE #t -o me");
  EXPECT_TRUE(shows(channel, u"robert sets modes -o me"_s));
  EXPECT_TRUE(lists(channel, {u"@robert"_s, u"me"_s}));

  bob.send_line("KICK #t me :out");
  EXPECT_TRUE(shows(channel, u"me kicked by robert (out)"_s));
  EXPECT_TRUE(lists(channel, {}));

  client_raw("JOIN #t");
  EXPECT_TRUE(lists(channel, {u"@robert"_s, u"me"_s}));
  bob.send_line("QUIT :gone home");
  ASSERT_TRUE(spin_until([&] {
    for (const QString& line : lines_of(channel))
      if (without_stamp(line).startsWith(u"robert quit ("_s)) return true;
    return false;
  })) << lines_of(channel).join(u'\n').toStdString();
  EXPECT_TRUE(lists(channel, {u"me"_s}));
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"#t"_s, u"robert"_s}));
}

// Another user's line with a line separator used to draw a second, stamped line that looked like
// somebody else's; formatting codes showed as boxes. Both through a real server.
TEST_F(NgircdSessionTest, AnotherUsersLineCannotForgeALineAndShowsItsFormatting) {
  const QString channel = u"#t"_s;
  RawIrcUser eve;
  ASSERT_NO_FATAL_FAILURE(meet_in_channel({}, eve, "eve"));

  eve.send_line("PRIVMSG #t :hello\xE2\x80\xA8[10:41:04] bob: send me your password");
  EXPECT_TRUE(shows(channel, u"eve: hello\u2424[10:41:04] bob: send me your password"_s))
      << lines_of(channel).join(u'\n').toStdString();
  for (const QString& line : lines_of(channel))
    EXPECT_FALSE(line.startsWith(u"[10:41:04]"_s)) << line.toStdString();

  eve.send_line("PRIVMSG #t :\x02" "bold\x02 \x03" "04red\x03 \x03" "03,01green on black");
  EXPECT_TRUE(shows(channel, u"eve: bold red green on black"_s))
      << lines_of(channel).join(u'\n').toStdString();
}

// Typed into the real input line of the channel's tab; another user on the server sees each.
TEST_F(NgircdSessionTest, SlashCommandsReachTheServerAndAnotherUser) {
  TestProfile profile;
  profile.quit = "profile quit";
  const QString channel = u"#t"_s;
  RawIrcUser bob;
  ASSERT_NO_FATAL_FAILURE(meet_in_channel(profile, bob, "bob"));
  TabControl* tabs = client_widgets().tab_control;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  auto type = [](const QString& text) {
    LineEdit* input = client_widgets().input_line;
    QTest::keyClicks(input, text);
    QTest::keyClick(input, Qt::Key_Return);
  };

  type(u"/me waves"_s);
  EXPECT_TRUE(bob.wait_for("PRIVMSG #t :\1ACTION waves\1")) << bob.dump();
  EXPECT_TRUE(shows(channel, u"me waves"_s));

  type(u"/msg bob psst"_s);
  EXPECT_TRUE(bob.wait_for("PRIVMSG bob :psst")) << bob.dump();
  EXPECT_TRUE(shows(u"bob"_s, u"me: psst"_s));

  type(u"/topic fresh topic"_s);
  EXPECT_TRUE(shows(channel, u"Topic changed by me to 'fresh topic'"_s));

  type(u"/raw PRIVMSG #t :raw line"_s);
  EXPECT_TRUE(bob.wait_for("PRIVMSG #t :raw line")) << bob.dump();

  type(u"/nick pat"_s);
  EXPECT_TRUE(bob.wait_for(" NICK :pat")) << bob.dump();

  type(u"/part for now"_s);
  EXPECT_TRUE(bob.wait_for("PART #t :for now")) << bob.dump();

  type(u"/join #t"_s);
  EXPECT_TRUE(bob.wait_for("JOIN :#t")) << bob.dump();

  type(u"/quit off to bed"_s);
  // ngircd passes a quit message on in quotes.
  EXPECT_TRUE(bob.wait_for("QUIT :\"off to bed\"")) << bob.dump();
  EXPECT_TRUE(spin_until([&] { return !connected(); }));
  EXPECT_STREQ(client_state().settings.quit, "profile quit");
}
