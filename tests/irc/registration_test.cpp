// Registration, perform commands, joins and disconnect against the scripted server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "irc/connect.h"
#include "irc/irc.h"
#include "random_nick.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;

// Connects an irc_t over loopback TCP to a server that follows a script, then compares the lines
// the server saw with the state left in the record. A test adds its script first, fills the record
// through init, and then connects; the script decides whether the welcome comes, comes late in the
// exchange, or never does. Later tests disconnect the record, also while another thread is reading
// from it. TearDown releases a link that a test left open.
class Registration : public ::testing::Test {
 protected:
  // The delay is in milliseconds. A failed ASSERT in here ends init but not the test that called
  // it, which would go on to connect.
  void init(const char *perform, const char *channels, int delay = 0, const char *password = "") {
    ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), password, "bobuser", "Bob Smith",
                       "bob", perform, channels, delay),
              0);
  }
  void TearDown() override {
    // A null delimiter means that no buffer is set up, as after a failed connect, so there is
    // nothing to release. The server is a member and still exists at this point.
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }
  std::vector<std::string> sent() { return server.texts(1); }

  ScriptedServer server;
  // Zeroed, so that TearDown can look at buf.delimiter even if a test ends before irc_init has
  // run.
  irc_t irc{};
};

struct Opening {
  const char *name;
  const char *password;
  // The complete opening in order; the test compares the whole list, so an extra line fails it as
  // well.
  std::vector<std::string> lines;
};

void PrintTo(const Opening &opening, std::ostream *out) { *out << opening.name; }

// A PASS without its password is a command short of its parameter (461 on most servers).
const Opening kOpenings[] = {
    {"WithoutPassword", "", {"CAP LS 302", "NICK bob", "USER bobuser 8 * :Bob Smith"}},
    {"WithPassword", "s3cret", {"PASS s3cret", "CAP LS 302", "NICK bob", "USER bobuser 8 * :Bob Smith"}},
};

class RegistrationOpening : public Registration, public ::testing::WithParamInterface<Opening> {};

TEST_P(RegistrationOpening, SendsPassOnlyWithAPasswordAndTakesTheNickOfTheWelcome) {
  // The welcome names bobby although bob was asked for: the nick has to come from the 001. The
  // NOTICE before it must not end the registration.
  server.add_script({{"USER", {":srv NOTICE * :Looking up", ":srv 001 bobby :Welcome bobby"}}});
  init("", "", 0, GetParam().password);
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  EXPECT_STREQ(irc.nick, "bobby");
  EXPECT_EQ(irc.link_open, 1);
  EXPECT_EQ(sent(), GetParam().lines) << server.dump();
}

INSTANTIATE_TEST_SUITE_P(Registration, RegistrationOpening, ::testing::ValuesIn(kOpenings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Registration, NickInUseTwiceIsAnsweredWithRandomNicks) {
  // The first 433 refuses bob and the second refuses the random nick tried next. "NICK tarnwick"
  // is the fixed part of such a nick, as its number cannot be known here.
  server.add_script({{"USER", {":srv 433 * bob :Nickname is already in use"}},
                     {"NICK tarnwick", {":srv 433 * tarnwick1 :Nickname is already in use"}},
                     {"NICK tarnwick", {":srv 001 tarnwick77 :Welcome"}}});
  init("", "");
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  EXPECT_STREQ(irc.nick, "tarnwick77");
  const std::vector<std::string> lines = sent();
  ASSERT_EQ(lines.size(), 5u) << server.dump();
  for (const std::string &line : {lines[3], lines[4]}) {
    ASSERT_TRUE(line.starts_with("NICK ")) << line;
    EXPECT_TRUE(is_random_nick(line.substr(5))) << line;
  }
}

TEST_F(Registration, PerformSkipsEmptyEntriesAndJoinsStopAtTen) {
  server.add_script(welcome_script("bob"));
  std::string channels;
  // Builds "#c1,#c2" and so on up to #c12, two more than the connect will join.
  for (int i = 1; i <= 12; ++i) channels += (i > 1 ? ",#c" : "#c") + std::to_string(i);
  init("PRIVMSG a :x,,MODE bob +i", channels.c_str(), 200);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  std::vector<std::string> expected = {"CAP LS 302", "NICK bob", "USER bobuser 8 * :Bob Smith", "PRIVMSG a :x",
                                       "MODE bob +i"};
  // The first ten channels, in one JOIN.
  std::string joined = "JOIN :#c1";
  for (int i = 2; i <= 10; ++i) joined += ",#c" + std::to_string(i);
  expected.push_back(joined);
  // The connect can return before the server has read the last line, so the list is compared once
  // the JOIN has arrived.
  ASSERT_TRUE(server.wait_for_line(joined));
  EXPECT_EQ(sent(), expected) << server.dump();
  // The lists were split in copies: the next connect can send them all again.
  EXPECT_STREQ(irc.perform, "PRIVMSG a :x,,MODE bob +i");
  EXPECT_EQ(std::string(irc.channels), channels);
}

TEST_F(Registration, EmptyChannelListStillWaitsAndSucceeds) {
  server.add_script(welcome_script("bob"));
  init("", "", 150);
  const auto start = std::chrono::steady_clock::now();
  // With no channels there is no JOIN, but the delay before it is kept. The three lines are CAP,
  // NICK and USER.
  ASSERT_EQ(irc_connect(&irc), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_EQ(sent().size(), 3u) << server.dump();
}

TEST_F(Registration, ServerPingDuringRegistrationIsAnswered) {
  // The welcome is sent in reply to the PONG, so the connect can succeed only if the PING was
  // answered during registration.
  server.add_script({{"USER", {"PING :reg-check"}}, {"PONG :reg-check", {":srv 001 bob :Welcome"}}});
  init("", "");
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
}

TEST_F(Registration, OverlongPerformCommandFailsTheConnect) {
  server.add_script(welcome_script("bob"));
  // The first command is fine and the second is 600 bytes, more than the 512 of an IRC line. One
  // command that cannot be sent fails the whole connect: the link is closed and the JOIN is never
  // sent.
  const std::string perform = "PRIVMSG a :ok," + std::string(600, 'p');
  init(perform.c_str(), "#a");
  EXPECT_EQ(irc_connect(&irc), -1);
  EXPECT_EQ(irc.buf.delimiter, nullptr);
  EXPECT_EQ(irc.link_open, 0);
  EXPECT_TRUE(server.wait_for_close(1)) << server.dump();
  EXPECT_FALSE(server.wait_for_line("JOIN", 100ms));
}

TEST_F(Registration, ClosedAfterUserFailsAtOnceAndLeavesNoTimerForTheNextConnect) {
  ScriptedServer second;
  server.add_script({{"USER", {":srv ERROR :Bad password"}, true}});
  second.add_script(welcome_script("bob"));
  init("", "", 0, "wrong");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(irc_connect(&irc), -1);
  // Well under 5 s means that the closed connection itself ended the connect, not a wait for the
  // welcome.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(irc.net.host, nullptr);
  // A short welcome limit on the first connect: a timer left running would fire during the next.
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", second.port_text().c_str(), "", "u", "r", "bob", "", "", 0), 0);
  ASSERT_EQ(irc::connect_within(&irc, 300ms), 0) << second.dump();
  // Twice the 300 ms limit, so a timer still running from either connect would have closed the
  // link by now.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(irc.link_open, 1);
  ASSERT_TRUE(second.send_line("PING :still-there"));
  char *params[6];
  int count = 0;
  ASSERT_TRUE(second.send_line(":srv 372 bob :- after"));
  // One call does both jobs: it answers the PING sent first and returns the 372 behind it.
  EXPECT_EQ(irc_recv_message(&irc, params, &count), IRC_RECV_OTHER);
  EXPECT_TRUE(second.wait_for_line("PONG :still-there")) << second.dump();
  // Done here and not left to TearDown, because second is a local of this test and has to be there
  // to see the QUIT.
  irc_disconnect(&irc, "bye");
  EXPECT_TRUE(second.wait_for_line("QUIT :bye")) << second.dump();
}

TEST_F(Registration, ShortWelcomeLimitClosesTheSocketAndFails) {
  server.add_script({});  // accepts and says nothing
  init("", "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(irc::connect_within(&irc, 300ms), -1);
  // The lower bound shows that the limit was waited out and that the connect did not fail early
  // for another reason.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_TRUE(server.wait_for_close(1));
}

TEST_F(Registration, UnreachableServerFails) {
  // Calls irc_init directly because init would use the port of the running server. The test relies
  // on nothing listening on port 1 of the loopback address.
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", "1", "", "u", "r", "bob", "", "", 0), 0);
  EXPECT_EQ(irc_connect(&irc), -1);
  EXPECT_EQ(irc.buf.data, nullptr);
}

struct DisconnectCase {
  const char *name;
  const char *message;
  // Null and empty differ: null gives a bare "QUIT", while "" still writes the colon, "QUIT :".
  const char *quit_line;
};

// Named rows read better in failure output than a byte dump.
void PrintTo(const DisconnectCase &c, std::ostream *out) { *out << c.name; }

class Disconnect : public Registration, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(Disconnect, SaysGoodbyeAndReleasesEverything) {
  server.add_script(welcome_script("bob"));
  init("", "");
  ASSERT_EQ(irc_connect(&irc), 0);
  irc_disconnect(&irc, GetParam().message);
  // Waits for the line before sent() is read, since the disconnect may return before the server
  // has seen the QUIT.
  EXPECT_TRUE(server.wait_for_line(GetParam().quit_line)) << server.dump();
  EXPECT_EQ(sent().back(), GetParam().quit_line);
  EXPECT_TRUE(server.wait_for_close(1));
  EXPECT_EQ(irc.link_open, 0);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_EQ(irc.buf.data, nullptr);
  irc_disconnect(&irc, GetParam().message);  // a second one finds nothing to release
  EXPECT_EQ(irc.net.host, nullptr);
}

const DisconnectCase kDisconnects[] = {
    {"without_message", nullptr, "QUIT"},
    {"with_message", "bye", "QUIT :bye"},
    {"with_empty_message", "", "QUIT :"},
};

INSTANTIATE_TEST_SUITE_P(Messages, Disconnect, ::testing::ValuesIn(kDisconnects),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Registration, DisconnectWakesAReaderBlockedOnAnotherThread) {
  server.add_script(welcome_script("bob"));
  init("", "");
  ASSERT_EQ(irc_connect(&irc), 0);
  // Written by the reader and read after the join, which orders the two, so a plain int is enough.
  int result = 0;
  std::thread reader([&] {
    char *params[6];
    int count = 0;
    result = irc_recv_message(&irc, params, &count);
  });
  // Gives the reader time to block in the receive, so that the disconnect has to wake it.
  std::this_thread::sleep_for(100ms);
  irc_disconnect(&irc, "bye");
  reader.join();
  EXPECT_EQ(result, -1);
}

TEST_F(Registration, DisconnectDuringAFloodEndsTheReaderAndReleasesTheBuffer) {
  server.add_script(welcome_script("bob"));
  init("", "");
  ASSERT_EQ(irc_connect(&irc), 0);
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    std::string burst;
    for (int i = 0; i < 200; ++i) burst += ":alice!a@h PRIVMSG #c :flood line " + std::to_string(i) + "\r\n";
    // Goes on until the flag is cleared or a send fails, so lines keep coming while the link is
    // taken down.
    while (flooding && server.send_raw(burst)) {
    }
  });
  std::atomic<int> messages{0};
  std::thread reader([&] {
    char *params[6];
    int count = 0;
    while (irc_recv_message(&irc, params, &count) != -1) ++messages;
  });
  while (messages < 1000) std::this_thread::yield();
  // By now 1000 messages, five bursts of 200, have been read, so the disconnect meets a reader in
  // full use of the buffer.
  irc_disconnect(&irc, "bye");
  reader.join();
  flooding = false;
  // The flag is looked at only between bursts, so the connection is closed as well before the
  // flood thread is joined.
  server.close_connection();
  flood.join();
  EXPECT_EQ(irc.buf.data, nullptr);
}

}  // namespace
}  // namespace tarnwick::test
