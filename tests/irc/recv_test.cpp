// The reading loop around the classifier: PING answered on the wire, skipped lines, every way
// the loop gives up, and the buffered variant that never waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#include "irc/irc.h"
#include "irc/session_side.h"
#include "pair_session.h"

namespace tarnwick::test {
namespace {

// Plays the server over a socketpair and checks what the engine's three receive calls make of the
// bytes: one waits, one looks at what is already buffered, and one also takes what has reached the
// socket. The fixture's wrappers share one session, so a line that one call leaves behind is there
// for the next. A typical test delivers bytes, receives, then compares the params and whatever the
// engine sent back. Further down, functions with C linkage drive an irc_t through the public
// header, and a table of PING tokens reuses the fixture.
class ReadingLoop : public ::testing::Test {
 protected:
  int receive() { return irc_recv_message(&session.irc(), params, &count); }
  int take_buffered() { return irc_recv_buffered_message(&session.irc(), params, &count); }
  int take_arrived() { return irc_recv_arrived_message(&session.irc(), params, &count); }
  PairSession session;
  // Refilled by the receive calls, so the checks on one message's params come before the next
  // call.
  char *params[6] = {};
  int count = 0;
};

TEST_F(ReadingLoop, AnswersPingAndGoesOnToTheNextMessage) {
  // Four lines and one receive: the PING is answered, the WALLOPS skipped and the 005 applied
  // before the PRIVMSG comes back. The 005 stands ahead of the message because its CHANTYPES names
  // & as a channel prefix, and the message goes to &x.
  session.deliver("PING :abc\r\nWALLOPS :hello\r\n:srv 005 bob CHANTYPES=#& :ok\r\n"
                  ":alice!a@h PRIVMSG &x :hi\r\n");
  EXPECT_EQ(receive(), IRC_RECV_PRIVMSG);
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(params[3], "&x");
  EXPECT_STREQ(params[4], "hi");
  EXPECT_STREQ(session.irc().chantypes, "#&");
  EXPECT_EQ(session.sent(), "PONG :abc\r\n");
}

// The server's own word without a prefix: a notice laid out as a server's (an empty name first),
// and the ERROR before it closes the link, with or without a prefix.
TEST_F(ReadingLoop, ServerLinesWithoutAPrefixAreHandedOn) {
  // ERRORS checks that the command is compared as a whole word: it is skipped, so the receive
  // after the two ERROR results gives the PRIVMSG.
  session.deliver("NOTICE bob :*** restarting\r\nERROR :Closing link: [Server shutting down]\r\n"
                  ":srv ERROR :Ping timeout\r\nERRORS :not one\r\n:a!u@h PRIVMSG #c :end\r\n");
  ASSERT_EQ(receive(), IRC_RECV_NOTICE);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(params[0], "");
  EXPECT_STREQ(params[1], "bob");
  EXPECT_STREQ(params[2], "*** restarting");
  for (const char *reason : {"Closing link: [Server shutting down]", "Ping timeout"}) {
    ASSERT_EQ(receive(), IRC_RECV_ERROR);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(params[0], reason);
  }
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "end");
}

TEST_F(ReadingLoop, AcceptsA512ByteLine) {
  // The 512 bytes include the line break: the head takes 19 and CR LF takes 2, which leaves 491
  // letters. One letter more gives the 513-byte row in kFailures.
  const std::string text(510 - std::string(":a!b@c PRIVMSG #c :").size(), 't');
  session.deliver(":a!b@c PRIVMSG #c :" + text + "\r\n");
  EXPECT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_EQ(std::string(params[4]), text);
}

struct FailureCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters,
  // digits and underscores.
  const char *name;
  std::string bytes;
};

// Named rows read better in failure output than a byte dump.
void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

// The third row has 492 letters: 19 + 492 + 2 = 513 bytes. The last row never ends its line, so
// the loop has to give up on the length alone; waiting for a line break would leave the test
// hanging on the open link.
const FailureCase kFailures[] = {
    {"bare_ping", "PING\r\n"},
    {"prefix_alone", ":server\r\n"},
    {"line_of_513_bytes", ":a!b@c PRIVMSG #c :" + std::string(511 - 19, 't') + "\r\n"},
    {"513_bytes_without_line_break", std::string(513, 'x')},
};

class ReadingLoopFailure : public ReadingLoop, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadingLoopFailure, GivesUp) {
  session.deliver(GetParam().bytes);
  EXPECT_EQ(receive(), -1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadingLoopFailure, ::testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReadingLoop, StopsWhenTheLinkIsClosedEvenWithLinesWaiting) {
  session.deliver(":alice!a@h PRIVMSG #c :hi\r\n");
  // Cleared after the delivery, so a complete line is there to be read and the -1 can come from
  // nothing but the flag.
  session.irc().link_open = 0;
  EXPECT_EQ(receive(), -1);
}

TEST_F(ReadingLoop, PeerClosingEndsTheLoop) {
  session.deliver(":srv 372 bob :- motd\r\n");
  session.close_peer();
  // Closing the peer does not discard what it already sent: the 372 line is still returned, and
  // the end of the stream shows in the call after it.
  EXPECT_EQ(receive(), IRC_RECV_OTHER);
  EXPECT_EQ(receive(), -1);
}

TEST_F(ReadingLoop, BufferedTakesOnlyCompleteLinesAlreadyReceived) {
  session.deliver(":a!u@h PRIVMSG #c :one\r\nWALLOPS :skipped\r\n:b!u@h PRIVMSG #c :two\r\n"
                  ":c!u@h PRIV");
  // The whole delivery is on the socket before this call. It returns the first line, and what it
  // read beyond that line stays in the buffer for the take_buffered calls below.
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "one");
  // The WALLOPS between the two messages is skipped here just as the waiting call skips it.
  ASSERT_EQ(take_buffered(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "two");
  // Half a line: it returns at once instead of waiting for the rest.
  EXPECT_EQ(take_buffered(), IRC_RECV_NONE);
  session.deliver("MSG #c :three\r\n");
  // The rest is on the socket, not in the buffer: still nothing without a receive.
  EXPECT_EQ(take_buffered(), IRC_RECV_NONE);
  // Reads the second delivery and joins it to the half line kept in the buffer: ":c!u@h PRIV" and
  // "MSG #c :three" become one message.
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "three");
}

TEST_F(ReadingLoop, BufferedLeavesAPingForTheWaitingCallToAnswer) {
  // In the second form a prefix comes before the command, so looking at the start of the line is
  // not enough to find the PING. A round takes all that it delivers, which leaves nothing over for
  // the next.
  for (const char *ping : {"PING :tok", ":srv PING :tok"}) {
    SCOPED_TRACE(ping);
    session.deliver(std::string(":a!u@h PRIVMSG #c :one\r\n") + ping + "\r\n:b!u@h PRIVMSG #c :two\r\n");
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    // NONE does not mean an empty buffer here: the PING and a complete message behind it are both
    // waiting. The call may not step over the PING, or its answer would come after later messages
    // were handed out.
    EXPECT_EQ(take_buffered(), IRC_RECV_NONE);
    EXPECT_EQ(session.sent(), "");
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(params[4], "two");
    EXPECT_EQ(session.sent(), "PONG :tok\r\n");
  }
}

TEST_F(ReadingLoop, BufferedLeavesA005SoEarlierMessagesKeepTheOldRules) {
  // The second form has three blanks after the prefix; the 005 must be recognised there too.
  for (const char *isupport : {":srv 005 bob CHANTYPES=& :ok", ":srv   005 bob CHANTYPES=& :ok"}) {
    SCOPED_TRACE(isupport);
    // The first round ends with & in chantypes, so the old value is put back; without this the
    // second round's check for # would fail.
    std::snprintf(session.irc().chantypes, sizeof session.irc().chantypes, "%s", "#");
    session.deliver(std::string(":a!u@h PRIVMSG #c :one\r\n") + isupport +
                    "\r\n:b!u@h PRIVMSG &x :two\r\n");
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_EQ(take_buffered(), IRC_RECV_NONE);
    EXPECT_STREQ(session.irc().chantypes, "#");
    // One waiting call applies the 005 and returns the message behind it, so the new rules start
    // exactly at that point of the stream.
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(session.irc().chantypes, "&");
  }
}

TEST_F(ReadingLoop, BufferedLeavesTheOwnNickChangeButTakesOthers) {
  std::snprintf(session.irc().nick, sizeof session.irc().nick, "%s", "bob");
  session.deliver(":a!u@h PRIVMSG #c :one\r\n:al!u@h NICK :ally\r\n:bob!u@h NICK :robert\r\n"
                  ":a!u@h PRIVMSG #c :two\r\n");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  // The change of al is handed out, but bob is the session's own nick, so the next call stops with
  // NONE and leaves nick alone. The waiting call then applies the change and returns it, after
  // which the buffered call can go on to the last message.
  EXPECT_EQ(take_buffered(), IRC_RECV_NICK);
  EXPECT_EQ(take_buffered(), IRC_RECV_NONE);
  EXPECT_STREQ(session.irc().nick, "bob");
  EXPECT_EQ(receive(), IRC_RECV_NICK);
  EXPECT_STREQ(session.irc().nick, "robert");
  EXPECT_EQ(take_buffered(), IRC_RECV_PRIVMSG);
}

TEST_F(ReadingLoop, BufferedGivesUpAsTheWaitingCallDoes) {
  // The overlong line stands between two good ones. The result has to be -1: NONE would look like
  // nothing to read yet, and skipping it would hand out the message behind it.
  session.deliver(":a!u@h PRIVMSG #c :one\r\n:a!b@c PRIVMSG #c :" + std::string(492, 't') +
                  "\r\n:a!u@h PRIVMSG #c :two\r\n");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_EQ(take_buffered(), -1);  // a 513-byte line
}

TEST_F(ReadingLoop, BufferedStopsWhenTheLinkIsClosedEvenWithLinesWaiting) {
  session.deliver(":a!u@h PRIVMSG #c :one\r\n:a!u@h PRIVMSG #c :two\r\n");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  // The second message is already buffered, so a result of -1 shows that the flag counts for more
  // than a waiting line.
  session.irc().link_open = 0;
  EXPECT_EQ(take_buffered(), -1);
}

TEST_F(ReadingLoop, ArrivedTakesWhatReachedTheSocketWithoutWaitingForMore) {
  session.deliver(":a!u@h PRIVMSG #c :one\r\n:c!u@h PRIV");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_EQ(take_arrived(), IRC_RECV_NONE);  // half a line
  session.deliver("MSG #c :two\r\n");
  // Unlike take_buffered, this call reads the socket itself, so the rest of the line is found
  // without a receive in between and completes the half kept from before.
  ASSERT_EQ(take_arrived(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "two");
  // Nothing more: it returns at once, where the waiting call would wait for the link check.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(take_arrived(), IRC_RECV_NONE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ReadingLoop, ArrivedLeavesAPingThatReachedTheSocketForTheWaitingCall) {
  session.deliver(":a!u@h PRIVMSG #c :one\r\n");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  // Sent after the receive, so the PING is on the socket and not yet in the buffer. take_arrived
  // has to read it in and still leave it unanswered.
  session.deliver("PING :tok\r\n:b!u@h PRIVMSG #c :two\r\n");
  EXPECT_EQ(take_arrived(), IRC_RECV_NONE);
  EXPECT_EQ(session.sent(), "");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "two");
  EXPECT_EQ(session.sent(), "PONG :tok\r\n");
}

TEST_F(ReadingLoop, ArrivedReportsAConnectionThePeerClosed) {
  session.deliver(":a!u@h PRIVMSG #c :one\r\n:a!u@h PRIVMSG #c :two\r\n");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  // Both lines were sent before the close, so the second is still handed out. Only then does -1
  // replace NONE, which is how a caller that never waits learns that the connection is gone.
  session.close_peer();
  ASSERT_EQ(take_arrived(), IRC_RECV_PRIVMSG);  // received before the close
  EXPECT_EQ(take_arrived(), -1);
}

}  // namespace
}  // namespace tarnwick::test

// C linkage carries no parameter types, so a declaration here that differs from its definition
// would still link; the two have to be kept alike by hand.
extern "C" int c_caller_sends_quit(irc_t *irc);
extern "C" int c_caller_aborts_then_connects(irc_t *irc);
extern "C" int c_caller_sets_secure_link(irc_t *irc);

namespace tarnwick::test {
namespace {

TEST(CCaller, SetsTlsAndSaslThroughThePublicHeader) {
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", "6697", "", "u", "r", "bob", "", "", 0), 0);
  EXPECT_EQ(c_caller_sets_secure_link(&irc), 0);
  EXPECT_EQ(irc::session_tls(irc).enabled, 1);
  EXPECT_EQ(irc::session_sasl(irc).mechanism, IRC_SASL_PLAIN);
  // Uses the record that still has TLS and PLAIN set, so the defaults checked below are the work
  // of irc_init and not of a fresh record.
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", "6697", "", "u", "r", "bob", "", "", 0), 0);
  EXPECT_EQ(irc::session_tls(irc).enabled, 0) << "irc_init starts without TLS";
  EXPECT_EQ(irc::session_sasl(irc).mechanism, IRC_SASL_NONE);
}

TEST(CCaller, AbortsThroughThePublicHeader) {
  // A listening port that would take the connection: the aborted record never knocks.
  const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0 in the zeroed address: the system picks a free one, and getsockname reads it
  // back for irc_init.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 4), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", port.c_str(), "", "u", "r", "bob", "", "", 0), 0);
  EXPECT_EQ(c_caller_aborts_then_connects(&irc), -1);
  EXPECT_EQ(irc.net.host, nullptr);
  // A connection waiting in the backlog makes the listening socket readable even without an
  // accept. No event within 100 ms shows that none was made, which the -1 alone would not tell
  // from a failed attempt.
  pollfd knock{listening, POLLIN, 0};
  EXPECT_EQ(::poll(&knock, 1, 100), 0);
  ::close(listening);
}

TEST(CCaller, SendsThroughThePublicHeader) {
  PairSession session;
  // PairSession sets up the link without any registration, so the QUIT is all there is on the
  // wire.
  EXPECT_EQ(c_caller_sends_quit(&session.irc()), 0);
  EXPECT_EQ(session.sent(), "QUIT\r\n");
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

struct PingTokenCase {
  const char *name;
  // Both strings leave out the final line break, which the test adds; a CR or LF inside ping
  // therefore belongs to the line.
  std::string ping;
  std::string pong;
};

void PrintTo(const PingTokenCase &c, std::ostream *out) { *out << c.name; }

// A line break cannot go back out inside a PONG; the token up to it still answers the PING.
const PingTokenCase kPingTokens[] = {
    {"lone_cr_inside", "PING :ab\rcd", "PONG :ab"},
    {"lone_lf_inside", "PING :ab\ncd", "PONG :ab"},
    {"lone_cr_first", "PING \rcd", "PONG "},
    {"server_named_first", ":irc.example PING :abc", "PONG :abc"},
    {"server_named_first_then_blanks", ":irc.example   PING abc", "PONG abc"},
};

class PingToken : public ReadingLoop, public ::testing::WithParamInterface<PingTokenCase> {};

TEST_P(PingToken, IsAnsweredUpToTheLineBreakAndTheLinkStays) {
  // The session's buffer ends a line at CR and LF together, so a lone one stays inside the PING:
  // "ab", CR, "cd" arrives as one token and is answered with "ab". The PRIVMSG behind it proves
  // that the loop carries on.
  session.deliver(GetParam().ping + "\r\n:alice!a@h PRIVMSG #c :after\r\n");
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "after");
  EXPECT_EQ(session.sent(), GetParam().pong + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Tokens, PingToken, ::testing::ValuesIn(kPingTokens),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::test
