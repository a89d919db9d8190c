// Hostile server lines against the protocol engine over a real loopback connection: after each
// one the engine must still answer the PING that follows, and nothing it hands back may point
// outside the receive line or spill out of the parameter array. Lines the engine refuses must end
// the connection cleanly, and a new connection must work.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "hostile_lines.h"
#include "irc/irc.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

constexpr const char *kSentinel = "end-of-hostile-input";
// The engine's documented parameter room; canaries on both sides catch a write past it.
constexpr int kParamRoom = 6;
constexpr int kCanaries = 4;
char canary_target;

class EngineUnderAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.add_script(welcome_script("me"));
    connect();
  }
  void TearDown() override {
    if (irc_.buf.delimiter != nullptr) irc_disconnect(&irc_, nullptr);
  }

  void connect() {
    ASSERT_EQ(irc_init(&irc_, "127.0.0.1", server_.port_text().c_str(), "", "user", "Real", "me", "", "",
                       0),
              0);
    ASSERT_EQ(irc_connect(&irc_), 0) << server_.dump();
    // A stuck reader turns into a failed read instead of a hung test.
    const timeval limit{10, 0};
    ASSERT_EQ(setsockopt(irc_.net.socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  }

  // Reads until the sentinel line arrives or the engine gives up; checks every message on the
  // way. The kind of each message is kept for the caller.
  int read_to_sentinel(std::vector<int> *kinds = nullptr) {
    for (;;) {
      std::array<char *, kParamRoom + 2 * kCanaries> slots;
      slots.fill(&canary_target);
      char **params = slots.data() + kCanaries;
      int count = -99;
      const int kind = irc_recv_message(&irc_, params, &count);
      for (int i = 0; i < kCanaries; ++i) {
        EXPECT_EQ(slots[i], &canary_target) << "slot before the array written";
        EXPECT_EQ(slots[kCanaries + kParamRoom + i], &canary_target) << "slot after the array written";
      }
      if (kind == -1) return -1;
      if (kinds != nullptr) kinds->push_back(kind);
      check_params_inside_line(kind, params, count);
      if (kind == IRC_RECV_OTHER && count >= 2 && std::strstr(params[count - 1], kSentinel) != nullptr)
        return kind;
    }
  }

  void check_params_inside_line(int kind, char **params, int count) {
    ASSERT_GE(count, 0) << "kind " << kind;
    ASSERT_LE(count, kParamRoom) << "kind " << kind;
    const char *begin = irc_.recv_line;
    const char *end = irc_.recv_line + sizeof irc_.recv_line;
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(params[i] >= begin && params[i] < end) << "kind " << kind << " entry " << i;
      EXPECT_LT(strnlen(params[i], end - params[i]), static_cast<size_t>(end - params[i]))
          << "entry " << i << " is not terminated inside the line";
    }
  }

  // Sends the hostile bytes, then a PING with a token of its own and the sentinel.
  void play(const std::string &bytes, const std::string &token) {
    ASSERT_TRUE(server_.send_raw(bytes + "PING :" + token + "\r\n:irc.test 372 me :" + kSentinel + "\r\n"));
  }

  // Every message up to the sentinel as "kind|param|param...", or "gave up" last. With
  // also_buffered, each waiting read is followed by the buffered reads a batching reader makes.
  std::vector<std::string> read_messages_as_text(bool also_buffered) {
    std::vector<std::string> messages;
    for (;;) {
      char *params[kParamRoom] = {};
      int count = 0;
      int kind = irc_recv_message(&irc_, params, &count);
      while (kind > 0) {
        std::string text = std::to_string(kind);
        for (int i = 0; i < count; ++i) text.append("|").append(params[i]);
        messages.push_back(text);
        if (text.find(kSentinel) != std::string::npos) return messages;
        if (!also_buffered) break;
        kind = irc_recv_buffered_message(&irc_, params, &count);
      }
      if (kind == -1) {
        messages.push_back("gave up");
        return messages;
      }
    }
  }

  bool pong_arrived(const std::string &token) {
    return server_.wait_for_line("PONG :" + token, std::chrono::seconds(5)).has_value();
  }

  void expect_record_texts_terminated() {
    for (const char *field : {irc_.prefix_modes, irc_.prefix_symbols, irc_.chantypes, irc_.nick})
      EXPECT_LT(strnlen(field, 256), 256u);
    EXPECT_EQ(std::strlen(irc_.prefix_modes), std::strlen(irc_.prefix_symbols));
  }

  ScriptedServer server_;
  irc_t irc_{};
};

class HostileLineRow : public EngineUnderAttack, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(HostileLineRow, IsTakenAndThePingAfterItIsAnswered) {
  const std::string token = "tok-" + GetParam().name;
  play(GetParam().line + "\r\n", token);
  ASSERT_NE(read_to_sentinel(), -1) << "the engine gave up on " << GetParam().name << "\n" << server_.dump();
  EXPECT_TRUE(pong_arrived(token)) << server_.dump();
  expect_record_texts_terminated();
}

// A reader that takes the buffered messages without waiting gets what one that always waits gets.
TEST_P(HostileLineRow, BufferedReadsGiveTheSameMessagesAsWaitingOnes) {
  const std::string bytes =
      ":a!u@h PRIVMSG #c :before\r\n" + GetParam().line + "\r\n:me!u@h PRIVMSG #c :after\r\n";
  play(bytes, "tok-buffered");
  const std::vector<std::string> buffered = read_messages_as_text(true);
  ASSERT_TRUE(pong_arrived("tok-buffered")) << server_.dump();
  server_.add_script(welcome_script("me"));
  irc_disconnect(&irc_, nullptr);
  connect();
  ASSERT_TRUE(server_.wait_for_connections(2));
  play(bytes, "tok-waiting");
  EXPECT_EQ(buffered, read_messages_as_text(false));
  EXPECT_TRUE(pong_arrived("tok-waiting")) << server_.dump();
}

INSTANTIATE_TEST_SUITE_P(Lines, HostileLineRow, ::testing::ValuesIn(hostile_lines()),
                         [](const auto &info) { return info.param.name; });

// Lines the engine must refuse: the connection ends, and connecting again works.
struct RefusedBytes {
  const char *name;
  std::string bytes;
};
void PrintTo(const RefusedBytes &c, std::ostream *out) { *out << c.name; }

const RefusedBytes kRefused[] = {
    {"line_of_513_bytes", ":a!u@h PRIVMSG #c :" + std::string(511 - 19, 'x') + "\r\n"},
    {"four_kilobytes_without_line_end", std::string(4096, 'x')},
    {"four_kilobytes_line", ":a!u@h PRIVMSG #c :" + std::string(4096, 'y') + "\r\n"},
    {"prefix_without_command", ":srv\r\n"},
    {"ping_without_parameter", "PING\r\n"},
};

class RefusedRow : public EngineUnderAttack, public ::testing::WithParamInterface<RefusedBytes> {};

TEST_P(RefusedRow, EndsTheConnectionAndANewOneWorks) {
  server_.add_script(welcome_script("me"));
  ASSERT_TRUE(server_.send_raw(GetParam().bytes));
  ASSERT_EQ(read_to_sentinel(), -1);
  irc_disconnect(&irc_, nullptr);
  connect();
  ASSERT_TRUE(server_.wait_for_connections(2));
  play("", "after-reconnect");
  ASSERT_NE(read_to_sentinel(), -1) << server_.dump();
  EXPECT_TRUE(pong_arrived("after-reconnect")) << server_.dump();
}

INSTANTIATE_TEST_SUITE_P(Bytes, RefusedRow, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

// The naming rules that a hostile 005 leaves behind still work on ordinary names.
TEST_F(EngineUnderAttack, OversizedIsupportLeavesUsableBoundedRules) {
  std::string modes, symbols;
  for (int i = 0; i < 199; ++i) {
    modes += static_cast<char>('a' + i % 26);
    symbols += static_cast<char>('!' + i % 15);
  }
  play(":srv 005 me PREFIX=(" + modes + ")" + symbols + " :are supported\r\n"
       ":srv 005 me CHANTYPES=" + std::string(400, '&') + "# NICKLEN=999999999999999999999 :ok\r\n",
       "rules");
  ASSERT_NE(read_to_sentinel(), -1) << server_.dump();
  expect_record_texts_terminated();
  EXPECT_LE(std::strlen(irc_.chantypes), 255u);
  char entry[] = "!\"#alice";
  const char *bare = irc_get_nick(&irc_, entry);
  EXPECT_TRUE(bare == nullptr || std::strcmp(bare, "alice") == 0 || std::strcmp(bare, "#alice") == 0)
      << bare;
  EXPECT_EQ(irc_validate_channel(&irc_, "&room"), 0);
}

// A names list longer than the 256 slots of the caller stops at the last slot.
TEST(NamesList, ThreeHundredNamesFillExactlyTheSlots) {
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "h", "1", "", "u", "r", "me", "", "", 0), 0);
  std::string list;
  for (int i = 0; i < 300; ++i) list += "@n" + std::to_string(i) + " ";
  std::vector<char> text(list.begin(), list.end());
  text.push_back('\0');
  std::array<char *, 256 + kCanaries> slots;
  slots.fill(&canary_target);
  int count = 0;
  irc_tokenize_nicklist(&irc, text.data(), slots.data(), &count);
  EXPECT_EQ(count, 256);
  for (int i = 256; i < 256 + kCanaries; ++i) EXPECT_EQ(slots[i], &canary_target);
  EXPECT_STREQ(slots[255], "@n255");
  EXPECT_STREQ(irc_get_nick(&irc, slots[0]), "n0");
}

}  // namespace
}  // namespace tarnwick::test
