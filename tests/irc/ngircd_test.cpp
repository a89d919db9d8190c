// The engine against a real server: ngircd started on a free loopback port.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "irc/irc.h"
#include "ngircd_server.h"
#include "ngircd_session.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;

TEST(Ngircd, RegistersJoinsLearnsRulesChangesNickAndParts) {
  NgircdServer server;
  // The channel goes in with the session's set-up and is joined as part of connecting, so the test
  // sends no JOIN itself and only reads the server's answers.
  Session alice(server, "alice", "#tarnwick");
  ASSERT_TRUE(alice.connected) << server.log();
  EXPECT_STREQ(alice.irc.nick, "alice");

  // The first three entries are the sender's nick, user and host; what belongs to the message
  // itself starts at index 3.
  const Message join = alice.await(IRC_RECV_JOIN);
  ASSERT_EQ(join.entries.size(), 4u);
  EXPECT_EQ(join.entries[0], "alice");
  EXPECT_EQ(join.entries[3], "#tarnwick");

  const Message names = alice.await(IRC_RECV_NAMES);
  ASSERT_EQ(names.entries.size(), 3u);
  EXPECT_EQ(names.entries[1], "#tarnwick");
  // The first to enter a new channel becomes its operator, hence the "@".
  EXPECT_EQ(names.entries[2], "@alice");
  // The 005 lines came after the welcome and were learned while reading on.
  EXPECT_EQ(alice.irc.nicklen, 30);
  // Modes and symbols pair up by position, q with "~" through v with "+". They replace the
  // defaults "ov" and "@+" that irc_init stores.
  EXPECT_STREQ(alice.irc.prefix_modes, "qaohv");
  EXPECT_STREQ(alice.irc.prefix_symbols, "~&@%+");

  ASSERT_EQ(alice.send(IRC_SEND_NICK, {"alicia"}), 0);
  const Message nick = alice.await(IRC_RECV_NICK);
  ASSERT_EQ(nick.entries.size(), 4u);
  EXPECT_EQ(nick.entries[0], "alice");
  EXPECT_EQ(nick.entries[3], "alicia");
  // The record's own nick follows the server's NICK message, so it is checked only after that
  // message was read.
  EXPECT_STREQ(alice.irc.nick, "alicia");

  ASSERT_EQ(alice.send(IRC_SEND_PART, {"#tarnwick", "done here"}), 0);
  const Message part = alice.await(IRC_RECV_PART);
  ASSERT_EQ(part.entries.size(), 5u);
  EXPECT_EQ(part.entries[0], "alicia");
  EXPECT_EQ(part.entries[3], "#tarnwick");
  EXPECT_EQ(part.entries[4], "done here");
}

TEST(Ngircd, TwoSessionsTalkThroughTheServer) {
  NgircdServer server;
  Session alice(server, "alice", "#talk");
  ASSERT_TRUE(alice.connected) << server.log();
  // Reading up to the names list also drops alice's own JOIN. Without this step the await for
  // bobby's JOIN below would return hers.
  ASSERT_EQ(alice.await(IRC_RECV_NAMES).kind, IRC_RECV_NAMES);
  Session bobby(server, "bobby", "#talk");
  ASSERT_TRUE(bobby.connected) << server.log();
  ASSERT_EQ(bobby.await(IRC_RECV_NAMES).kind, IRC_RECV_NAMES);
  const Message joined = alice.await(IRC_RECV_JOIN);
  ASSERT_EQ(joined.entries.size(), 4u);
  EXPECT_EQ(joined.entries[0], "bobby");

  ASSERT_EQ(bobby.send(IRC_SEND_PRIVMSG, {"#talk", "hello alice"}), 0);
  Message got = alice.await(IRC_RECV_PRIVMSG);
  // The server puts "~" before the user name, so the entry is not the plain "tester" that the
  // session registered with.
  EXPECT_EQ(got.entries, (std::vector<std::string>{"bobby", "~tester", "127.0.0.1", "#talk", "hello alice"}));

  ASSERT_EQ(bobby.send(IRC_SEND_RAW, {"NOTICE alice :psst"}), 0);
  got = alice.await(IRC_RECV_NOTICE);
  ASSERT_EQ(got.entries.size(), 5u);
  EXPECT_EQ(got.entries[3], "alice");
  EXPECT_EQ(got.entries[4], "psst");

  ASSERT_EQ(bobby.send(IRC_SEND_CTCP, {"#talk", "ACTION waves"}), 0);
  got = alice.await(IRC_RECV_CTCP);
  ASSERT_EQ(got.entries.size(), 5u);
  EXPECT_EQ(got.entries[4], "ACTION waves");

  // Alice entered the channel first and is its operator, which the mode change and the kick below
  // depend on.
  ASSERT_EQ(alice.send(IRC_SEND_TOPIC_SET, {"#talk", "a new topic"}), 0);
  got = bobby.await(IRC_RECV_TOPIC);
  ASSERT_EQ(got.entries.size(), 5u);
  EXPECT_EQ(got.entries[0], "alice");
  EXPECT_EQ(got.entries[3], "#talk");
  EXPECT_EQ(got.entries[4], "a new topic");

  ASSERT_EQ(alice.send(IRC_SEND_MODE, {"#talk", "+o", "bobby"}), 0);
  got = bobby.await(IRC_RECV_CHANNEL_MODE);
  // Sender, channel, mode and argument make six entries, which fills the params array in
  // Session::await completely.
  ASSERT_EQ(got.entries.size(), 6u);
  EXPECT_EQ(got.entries[3], "#talk");
  EXPECT_EQ(got.entries[4], "+o");
  EXPECT_EQ(got.entries[5], "bobby");

  ASSERT_EQ(alice.send(IRC_SEND_KICK, {"#talk", "bobby", "behave"}), 0);
  got = bobby.await(IRC_RECV_KICK);
  EXPECT_EQ(got.entries, (std::vector<std::string>{"alice", "~tester", "127.0.0.1", "#talk", "bobby", "behave"}));

  // The kick removed bobby from the channel. He has to be back, and alice has to have seen it,
  // before he quits, because a QUIT goes only to those who share a channel.
  ASSERT_EQ(bobby.send(IRC_SEND_JOIN, {"#talk"}), 0);
  ASSERT_EQ(alice.await(IRC_RECV_JOIN).kind, IRC_RECV_JOIN);
  irc_disconnect(&bobby.irc, "see you");
  got = alice.await(IRC_RECV_QUIT);
  ASSERT_EQ(got.entries.size(), 4u);
  EXPECT_EQ(got.entries[0], "bobby");
  // The reason is searched for, not compared, so text the server puts around it does not matter.
  EXPECT_NE(got.entries[3].find("see you"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::test
