// Outgoing commands: the exact bytes on the wire for each code and argument count, and every
// refusal (nothing sent).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "irc/irc.h"
#include "pair_session.h"
#include "random_nick.h"

namespace tarnwick::test {
namespace {

using Arg = std::optional<std::string>;  // nullopt stands for a NULL pointer

struct Case {
  const char *name;
  int code;
  std::vector<Arg> args;
  std::optional<std::string> wire;  // nullopt: refused
};

std::string text(std::size_t n, char c = 'x') { return std::string(n, c); }

// Named rows read better in failure output than a byte dump.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// The totals in the names are the summed lengths of the arguments; the limit itself is 512 bytes
// on the wire, CR LF included. "PRIVMSG #c :" takes 12 bytes, so 498 letters give 12 + 498 + 2 =
// 512, and one more is refused rather than cut. CTCP spends two further bytes on its \1 marks and
// so stops at 496. User mode counts the own nick: "MODE bob " is 9 bytes, leaving 501.
const Case kCases[] = {
    {"privmsg", IRC_SEND_PRIVMSG, {"#chan", "hello world"}, "PRIVMSG #chan :hello world\r\n"},
    {"privmsg_total_500_fills_512_bytes", IRC_SEND_PRIVMSG, {"#c", text(498)},
     "PRIVMSG #c :" + text(498) + "\r\n"},
    {"privmsg_total_501_refused", IRC_SEND_PRIVMSG, {"#c", text(499)}, std::nullopt},
    {"privmsg_keeps_blanks_and_leading_colon", IRC_SEND_PRIVMSG, {"#c", ":-) two  blanks"},
     "PRIVMSG #c ::-) two  blanks\r\n"},
    {"join", IRC_SEND_JOIN, {"#chan"}, "JOIN :#chan\r\n"},
    {"join_total_504", IRC_SEND_JOIN, {text(504)}, "JOIN :" + text(504) + "\r\n"},
    {"join_total_505_refused", IRC_SEND_JOIN, {text(505)}, std::nullopt},
    {"part", IRC_SEND_PART, {"#chan"}, "PART #chan\r\n"},
    {"part_with_reason", IRC_SEND_PART, {"#chan", "bye all"}, "PART #chan :bye all\r\n"},
    {"part_three_args_refused", IRC_SEND_PART, {"#chan", "a", "b"}, std::nullopt},
    {"kick", IRC_SEND_KICK, {"#chan", "carol", "enough"}, "KICK #chan carol :enough\r\n"},
    {"kick_total_502", IRC_SEND_KICK, {"#c", "n", text(499)}, "KICK #c n :" + text(499) + "\r\n"},
    {"kick_total_503_refused", IRC_SEND_KICK, {"#c", "n", text(500)}, std::nullopt},
    {"kick_two_args_refused", IRC_SEND_KICK, {"#chan", "carol"}, std::nullopt},
    {"quit_without_argument", IRC_SEND_QUIT, {}, "QUIT\r\n"},
    {"quit_with_empty_argument", IRC_SEND_QUIT, {""}, "QUIT :\r\n"},
    {"quit_with_reason", IRC_SEND_QUIT, {"gone"}, "QUIT :gone\r\n"},
    {"pong", IRC_SEND_PONG, {":abc"}, "PONG :abc\r\n"},
    {"nick", IRC_SEND_NICK, {"robert"}, "NICK robert\r\n"},
    {"user", IRC_SEND_USER, {"bob", "Bob Smith"}, "USER bob 8 * :Bob Smith\r\n"},
    {"user_total_499", IRC_SEND_USER, {"u", text(498)}, "USER u 8 * :" + text(498) + "\r\n"},
    {"user_total_500_refused", IRC_SEND_USER, {"u", text(499)}, std::nullopt},
    {"raw", IRC_SEND_RAW, {"WHOIS bob"}, "WHOIS bob\r\n"},
    {"raw_510_sent", IRC_SEND_RAW, {text(510)}, text(510) + "\r\n"},
    {"raw_511_refused", IRC_SEND_RAW, {text(511)}, std::nullopt},
    {"ctcp", IRC_SEND_CTCP, {"#chan", "ACTION waves"}, "PRIVMSG #chan :\1ACTION waves\1\r\n"},
    {"ctcp_total_498", IRC_SEND_CTCP, {"#c", text(496)}, "PRIVMSG #c :\1" + text(496) + "\1\r\n"},
    {"ctcp_total_499_refused", IRC_SEND_CTCP, {"#c", text(497)}, std::nullopt},
    {"topic_set", IRC_SEND_TOPIC_SET, {"#chan", "new topic"}, "TOPIC #chan :new topic\r\n"},
    {"topic_get", IRC_SEND_TOPIC_GET, {"#chan"}, "TOPIC #chan\r\n"},
    {"mode", IRC_SEND_MODE, {"#chan", "+m"}, "MODE #chan +m\r\n"},
    {"mode_with_argument", IRC_SEND_MODE, {"#chan", "+o", "carol"}, "MODE #chan +o carol\r\n"},
    {"mode_one_arg_refused", IRC_SEND_MODE, {"#chan"}, std::nullopt},
    {"user_mode_uses_own_nick", IRC_SEND_USER_MODE, {"+i"}, "MODE bob +i\r\n"},
    {"user_mode_total_501_with_3_letter_nick", IRC_SEND_USER_MODE, {text(501)},
     "MODE bob " + text(501) + "\r\n"},
    {"user_mode_total_502_refused", IRC_SEND_USER_MODE, {text(502)}, std::nullopt},
    {"names", IRC_SEND_NAMES, {"#chan"}, "NAMES #chan\r\n"},
    {"pass", IRC_SEND_PASS, {"secret"}, "PASS secret\r\n"},
    {"pass_empty", IRC_SEND_PASS, {""}, "PASS \r\n"},
    {"code_79_refused", 79, {"x"}, std::nullopt},
    {"code_96_refused", 96, {"x"}, std::nullopt},
    {"null_argument_refused", IRC_SEND_PRIVMSG, {"#chan", std::nullopt}, std::nullopt},
    {"null_only_argument_refused", IRC_SEND_QUIT, {std::nullopt}, std::nullopt},
    {"carriage_return_in_text_refused", IRC_SEND_PRIVMSG, {"#chan", "hi\rQUIT"}, std::nullopt},
    {"line_feed_in_raw_refused", IRC_SEND_RAW, {"JOIN #a\nQUIT"}, std::nullopt},
    {"line_feed_in_pong_refused", IRC_SEND_PONG, {":x\nPRIVMSG a :b"}, std::nullopt},
    {"line_feed_in_kick_nick_refused", IRC_SEND_KICK, {"#c", "a\nQUIT", "r"}, std::nullopt},
};

class OutgoingTest : public ::testing::TestWithParam<Case> {};

using SendFunction = int (*)(irc_t *, int, char **, int);

// Shared by irc_send_message and irc_queue_message, which have the same signature, so both are
// held to the same table. A refusal means -1 and an empty wire, not a shortened line.
void expect_wire_or_refusal(const Case &c, SendFunction send) {
  PairSession session;
  std::vector<std::string> storage;
  std::vector<char *> args;
  // args keeps pointers into these strings. Without the reserve a growing vector would move them,
  // and short strings, stored inside the object itself, would leave the pointers dangling.
  storage.reserve(c.args.size());
  for (const Arg &arg : c.args) {
    // A null argument still takes a place in storage, so index i means the same argument in
    // storage, args and c.args when they are compared below.
    storage.push_back(arg.value_or(""));
    args.push_back(arg ? storage.back().data() : nullptr);
  }
  const int result = send(&session.irc(), c.code, args.data(), static_cast<int>(args.size()));
  const std::string wire = session.sent();
  if (c.wire) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(wire, *c.wire);
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(wire, "");
  }
  // The functions take plain char pointers and could write through them, so the texts are compared
  // with the originals afterwards.
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    if (c.args[i]) {
      EXPECT_EQ(storage[i], *c.args[i]) << "argument " << i << " was changed";
    }
  }
}

TEST_P(OutgoingTest, WireBytesOrRefusal) { expect_wire_or_refusal(GetParam(), irc_send_message); }

// The queue builds the very line irc_send_message sends and refuses the same ones, at once.
TEST_P(OutgoingTest, QueuedWireBytesOrRefusal) { expect_wire_or_refusal(GetParam(), irc_queue_message); }

INSTANTIATE_TEST_SUITE_P(Commands, OutgoingTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OutgoingRandomNick, IsTarnwickAndANumberBelow1000) {
  PairSession session;
  for (int i = 0; i < 3; ++i) {
    // NICK with no argument at all asks for a random nick, where the table's nick row passes one.
    ASSERT_EQ(irc_send_message(&session.irc(), IRC_SEND_NICK, nullptr, 0), 0);
    const std::string wire = session.sent();
    ASSERT_TRUE(wire.starts_with("NICK ") && wire.ends_with("\r\n")) << wire;
    // Cuts off the 5 bytes of "NICK " and the 2 of CR LF: "NICK tarnwick5\r\n" has 16 bytes, and
    // substr(5, 9) gives tarnwick5.
    EXPECT_TRUE(is_random_nick(wire.substr(5, wire.size() - 7))) << wire;
  }
}

TEST(OutgoingUnconnected, FailsWithoutTouchingTheWire) {
  irc_t irc;
  // irc_init sets the session up but irc_connect is not called, so both ways of sending have no
  // connection to use.
  ASSERT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", 0), 0);
  char text[] = "hello";
  char *args[] = {text};
  EXPECT_EQ(irc_send_message(&irc, IRC_SEND_RAW, args, 1), -1);
  EXPECT_EQ(irc_queue_message(&irc, IRC_SEND_RAW, args, 1), -1);
}

TEST(OutgoingBrokenPeer, SendFailureIsReported) {
  PairSession session;
  session.close_peer();
  char text[] = "hello";
  char *args[] = {text};
  EXPECT_EQ(irc_send_message(&session.irc(), IRC_SEND_RAW, args, 1), -1);
}

// The receive thread renames the user while the window thread sends a mode change: the line is
// built from one reading of the nick, so it is either the whole line for that nick or refused.
TEST(OutgoingUserMode, OwnNickRenamedWhileTheLineIsBuiltNeverOverrunsIt) {
  PairSession session;
  irc_t &irc = session.irc();
  std::snprintf(irc.nick, sizeof irc.nick, "%s", "n");
  // The server renames the user from 1 to 255 letters and back, over and over.
  const std::string long_nick = text(255, 'n');
  std::string renames;
  // The prefix of a rename must be the nick in force for the client to take it as its own, hence
  // the two directions in turn, starting from the n set above. The 16 pairs per delivery keep the
  // nick changing while lines are being built.
  for (int i = 0; i < 16; ++i) renames += ":n!u@h NICK :" + long_nick + "\r\n:" + long_nick + "!u@h NICK :n\r\n";
  std::atomic<bool> renaming{true};
  std::thread server([&] {
    while (renaming) session.deliver(renames);
  });
  // Reading is what applies the renames to irc.nick. The loop runs until irc_recv_message returns
  // -1, which close_peer brings about at the end.
  std::thread reader([&] {
    char *params[6];
    int count = 0;
    while (irc_recv_message(&irc, params, &count) != -1) {
    }
  });
  // Fits behind the 1-letter nick, not behind the 255-letter one.
  std::string modes = "+" + text(400, 'i');
  char *args[] = {modes.data()};
  // With n the line is 7 + 401 + 2 = 410 bytes; with the long nick it would be 5 + 255 + 1 + 401 +
  // 2 = 664, over the 512 limit. So this is the one line that may go out, and a mix of both nicks
  // shows as a difference.
  const std::string short_line = "MODE n " + modes + "\r\n";
  int sent = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int i = 0; i < 200000 && std::chrono::steady_clock::now() < end; ++i) {
    // A refusal is what the long nick leads to, one of the two accepted outcomes.
    if (irc_send_message(&irc, IRC_SEND_USER_MODE, args, 1) != 0) continue;
    ++sent;
    const std::string wire = session.sent();
    if (wire != short_line) {
      ADD_FAILURE() << "send " << i << " put " << wire.size() << " bytes on the wire: " << wire.substr(0, 40);
      break;
    }
  }
  // The order matters: the server thread uses the session, so it is stopped and joined while the
  // peer is still open and the reader still draining; closing the peer then ends the reader's
  // loop.
  renaming = false;
  server.join();
  session.close_peer();
  reader.join();
  // Without a single line sent, the loop would have compared nothing.
  EXPECT_GT(sent, 0);
}

}  // namespace
}  // namespace tarnwick::test
