// The outgoing queue: a caller that queues never waits for the network, lines keep the order
// they were queued in (also across a stall and before the goodbye), a full queue refuses at once,
// and a disconnect ends within its second whatever the queue holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_servers.h"
#include "irc/irc.h"
#include "irc/outbox.h"
#include "irc/session_side.h"
#include "pair_session.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int queue_raw(irc_t &irc, std::string line) {
  char *args[] = {line.data()};
  return irc_queue_message(&irc, IRC_SEND_RAW, args, 1);
}

std::string numbered(int n) { return "PRIVMSG #c :line " + std::to_string(n); }

// The wire's lines that are not answers to the server's PINGs.
std::vector<std::string> lines_but_pongs(const std::string &wire) {
  std::vector<std::string> lines;
  std::istringstream in(wire);
  for (std::string line; std::getline(in, line, '\n');) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with("PONG ")) lines.push_back(line);
  }
  return lines;
}

// Queues numbered lines until the queue refuses one, each call timed. The lines it took.
struct Filling {
  std::vector<std::string> taken;
  std::chrono::microseconds longest_call{0};
  bool refused = false;
};

Filling fill_queue(irc_t &irc, int most) {
  Filling filling;
  for (int n = 1; n <= most && !filling.refused; ++n) {
    const auto start = Clock::now();
    const int result = queue_raw(irc, numbered(n));
    filling.longest_call = std::max(filling.longest_call,
                                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    if (result == 0) filling.taken.push_back(numbered(n));
    filling.refused = result == IRC_QUEUE_FULL;
    EXPECT_TRUE(result == 0 || result == IRC_QUEUE_FULL) << "line " << n << ": " << result;
  }
  return filling;
}

TEST(Outbox, LinesGoOutInTheOrderQueuedAndTheGoodbyeAfterThem) {
  ScriptedServer server;
  server.add_script(welcome_script("bob"));
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "u", "r", "bob", "", "", 0), 0);
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  const std::size_t registered = server.lines().size();
  std::vector<std::string> expected;
  for (int n = 1; n <= static_cast<int>(irc::kOutboxLines); ++n) {
    ASSERT_EQ(queue_raw(irc, numbered(n)), 0);
    expected.push_back(numbered(n));
  }
  irc_disconnect(&irc, "bye");
  expected.push_back("QUIT :bye");
  ASSERT_TRUE(server.wait_for_line("QUIT", 2s)) << server.dump();
  const std::vector<std::string> all = server.texts();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(registered), all.end()), expected)
      << server.dump();
  EXPECT_EQ(queue_raw(irc, "PRIVMSG #c :late"), -1) << "a disconnected session queues nothing";
}

struct LabeledRow {
  const char *name;
  std::string label;
  std::string line;
  int result;
  std::string wire;  // what the peer reads; "" for nothing
};
void PrintTo(const LabeledRow &row, std::ostream *out) { *out << row.name; }

const std::string kLongest(510, 'x');  // with CR LF, a whole line of 512 bytes
const LabeledRow kLabeledRows[] = {
    {"labeled", "t7", "WHOIS bob", 0, "@label=t7 WHOIS bob\r\n"},
    {"no_room_for_the_label", "t7", "PRIVMSG #c :" + kLongest.substr(12), 0,
     "PRIVMSG #c :" + kLongest.substr(12) + "\r\n"},
    {"empty_label", "", "WHOIS bob", -1, ""},
    {"label_that_would_end_the_tags", "a b", "WHOIS bob", -1, ""},
    {"label_with_a_separator", "a;b=c", "WHOIS bob", -1, ""},
};

class LabeledQueue : public ::testing::TestWithParam<LabeledRow> {};

TEST_P(LabeledQueue, PutsTheLabelBeforeALineThatHasRoomForIt) {
  const LabeledRow &row = GetParam();
  PairSession pair;
  std::string line = row.line;
  char *args[] = {line.data()};
  EXPECT_EQ(irc_queue_labeled_message(&pair.irc(), row.label.c_str(), IRC_SEND_RAW, args, 1), row.result);
  EXPECT_EQ(pair.sent(), row.wire);
}

INSTANTIATE_TEST_SUITE_P(Rows, LabeledQueue, ::testing::ValuesIn(kLabeledRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The reader blocked in a PING answer holds the send lock, and the peer reads nothing.
class StalledPair : public ::testing::Test {
 protected:
  void SetUp() override {
    pair.shrink_engine_send_buffer(4096);
    reader = std::thread([this] {
      char *params[6];
      int count = 0;
      while (irc_recv_message(&pair.irc(), params, &count) != -1) {
      }
    });
    const std::string ping = "PING :" + std::string(400, 'p') + "\r\n";
    for (int i = 0; i < 100000; ++i)
      if (!pair.deliver_within(ping, 300ms)) return;
    FAIL() << "the reader never stopped taking PINGs";
  }
  void TearDown() override {
    pair.close_peer();
    if (reader.joinable()) reader.join();
  }

  PairSession pair;
  std::thread reader;
};

TEST_F(StalledPair, QueueingReturnsAtOnceAndAFullQueueRefuses) {
  const Filling filling = fill_queue(pair.irc(), 100);
  EXPECT_TRUE(filling.refused);
  EXPECT_GE(filling.taken.size(), irc::kOutboxLines);
  EXPECT_LE(filling.taken.size(), irc::kOutboxLines + 1) << "one line may be on its way already";
  EXPECT_LT(filling.longest_call, 20ms);
}

TEST_F(StalledPair, TheQueuedLinesFollowInOrderOnceThePeerReadsAgain) {
  const Filling filling = fill_queue(pair.irc(), 100);
  ASSERT_FALSE(filling.taken.empty());
  std::string wire;
  const auto until = Clock::now() + 5s;
  while (wire.find(filling.taken.back()) == std::string::npos && Clock::now() < until) wire += pair.sent();
  EXPECT_EQ(lines_but_pongs(wire), filling.taken);
}

// The peer goes away with the queue full: the answer in progress and the line on its way fail,
// and the lines behind it are dropped rather than each tried and reported.
TEST_F(StalledPair, AFailedSendDropsTheLinesBehindIt) {
  ASSERT_TRUE(fill_queue(pair.irc(), 100).refused);
  ::testing::internal::CaptureStderr();
  pair.close_peer();
  const bool emptied = irc::session_outbox(pair.irc()).wait_until_empty(Clock::now() + 2s);
  reader.join();
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(emptied);
  std::size_t failures = 0;
  for (std::size_t at = reported.find("send msg failed"); at != std::string::npos;
       at = reported.find("send msg failed", at + 1))
    ++failures;
  EXPECT_EQ(failures, 2u) << reported;
}

// Over TCP, through irc_connect: a server that floods PINGs and reads nothing.
TEST(StalledLink, DisconnectEndsWithinItsSecondWithTheQueueFull) {
  PingFloodServer server("bob");
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "u", "r", "bob", "", "", 0), 0);
  ASSERT_EQ(irc_connect(&irc), 0);
  std::promise<int> read_result;
  std::thread reader([&] {
    char *params[6];
    int count = 0;
    int kind = 0;
    while ((kind = irc_recv_message(&irc, params, &count)) != -1) {
    }
    read_result.set_value(kind);
  });
  ASSERT_TRUE(server.wait_until_client_stuck());
  EXPECT_TRUE(fill_queue(irc, 100).refused);
  const auto start = Clock::now();
  irc_disconnect(&irc, "bye");
  const auto took = Clock::now() - start;
  EXPECT_LT(took, 1500ms);
  EXPECT_EQ(read_result.get_future().wait_for(1s), std::future_status::ready);
  reader.join();
  EXPECT_EQ(irc.buf.data, nullptr);
  EXPECT_TRUE(server.wait_for_client_close());
}

}  // namespace
}  // namespace tarnwick::test
