// A link that goes quiet is asked with a PING of the engine's own and given up when even that
// brings no line; the durations are shortened for the record under test.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include "irc/irc.h"
#include "irc/session_side.h"
#include "pair_session.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdle = 300ms;
constexpr auto kReply = 300ms;

class QuietLink : public ::testing::Test {
 protected:
  void SetUp() override {
    irc::SessionLimits limits;
    limits.idle = kIdle;
    limits.reply = kReply;
    irc::set_session_limits(session.irc(), limits);
  }
  // The reader runs on its own thread so that the test can play the server meanwhile.
  void start_reader() {
    reader = std::thread([this] {
      int got = 0;
      do {
        got = irc_recv_message(&session.irc(), params, &count);
      } while (got == IRC_RECV_OTHER && count == 2 && std::string(params[1]).starts_with("bob :- motd"));
      ended_at = Clock::now();  // before the result, which the test waits for
      kind.set_value(got);
    });
    outcome = kind.get_future();
  }
  // Waits for the next bytes the engine sends, up to timeout.
  std::string next_sent(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    std::string wire;
    while (wire.empty() && Clock::now() < end) wire = session.sent();
    return wire;
  }
  void TearDown() override {
    if (reader.joinable()) {
      session.close_peer();
      reader.join();
    }
  }

  PairSession session;
  char *params[6] = {};
  int count = 0;
  std::thread reader;
  std::promise<int> kind;
  std::future<int> outcome;
  Clock::time_point ended_at;
};

TEST_F(QuietLink, IsAskedAfterTheIdleTimeAndLostAfterTheReplyTime) {
  const auto start = Clock::now();
  start_reader();
  EXPECT_EQ(next_sent(2s), "PING :tarnwick-check-1\r\n");
  const double asked_after = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GE(asked_after, 0.29);
  EXPECT_LT(asked_after, 0.6);
  ASSERT_EQ(outcome.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), -1);
  const double lost_after = std::chrono::duration<double>(ended_at - start).count();
  EXPECT_GE(lost_after, 0.59);
  EXPECT_LT(lost_after, 1.2);
}

struct AnswerCase {
  const char *name;
  std::string line;  // "%" stands for the token of the engine's PING
};

void PrintTo(const AnswerCase &c, std::ostream *out) { *out << c.name; }

const AnswerCase kAnswers[] = {
    {"our_pong", ":srv PONG srv :%"},
    {"our_pong_without_colon", ":srv PONG srv %"},
    {"a_skipped_line", "WALLOPS :still here"},
    {"a_message_the_reader_passes_over", ":srv 372 bob :- motd"},
};

class QuietLinkAnswered : public QuietLink, public ::testing::WithParamInterface<AnswerCase> {};

// Any line resets the check: the link outlives the reply time and is asked again later; the
// PONG to the engine's own PING never reaches the caller.
TEST_P(QuietLinkAnswered, ResetsTheCheckAndTheOwnPongIsNotReturned) {
  start_reader();
  const std::string ping = next_sent(2s);
  ASSERT_EQ(ping, "PING :tarnwick-check-1\r\n");
  std::string answer = GetParam().line;
  if (const auto mark = answer.find('%'); mark != std::string::npos)
    answer.replace(mark, 1, "tarnwick-check-1");
  session.deliver(answer + "\r\n");
  EXPECT_EQ(next_sent(2s), "PING :tarnwick-check-2\r\n");
  EXPECT_EQ(outcome.wait_for(0ms), std::future_status::timeout);
  session.deliver(":alice!a@h PRIVMSG #c :hello\r\n");
  ASSERT_EQ(outcome.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[4], "hello");
}

INSTANTIATE_TEST_SUITE_P(Answers, QuietLinkAnswered, ::testing::ValuesIn(kAnswers),
                         [](const auto &info) { return std::string(info.param.name); });

// Another PONG answers the caller's own PING (the user's round trip): it is handed on.
TEST_F(QuietLink, APongWithAnotherTokenIsHandedOn) {
  start_reader();
  ASSERT_EQ(next_sent(2s), "PING :tarnwick-check-1\r\n");
  session.deliver(":srv PONG srv :someone-else\r\n");
  ASSERT_EQ(outcome.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), IRC_RECV_PONG);
  EXPECT_STREQ(params[1], "someone-else");
}

TEST_F(QuietLink, ALinkWithLinesMoreOftenThanTheIdleTimeIsNeverAsked) {
  start_reader();
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(kIdle / 2);
    session.deliver(":srv 372 bob :- motd\r\n");
  }
  EXPECT_EQ(session.sent(), "");
  session.deliver(":alice!a@h PRIVMSG #c :done\r\n");
  ASSERT_EQ(outcome.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), IRC_RECV_PRIVMSG);
}

}  // namespace
}  // namespace tarnwick::test
