// Every blocking step of the transport has an end: the name lookup and the connect share one
// limit and can be woken early, a send to a peer that takes nothing gives up and shuts the
// connection, and signals landing in a blocked call are not failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netdb.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "loopback.h"
#include "net/tcp.h"
#include "net/tcp_limits.h"
#include "net/tcp_seams.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char *kSlowHost = "localhost";

// A name server that takes far longer than any limit, for kSlowHost only.
void slow_lookup(const char *host) {
  if (std::strcmp(host, kSlowHost) == 0) std::this_thread::sleep_for(3s);
}

class LookupHookFor {
 public:
  explicit LookupHookFor(net::LookupHook hook) { net::set_lookup_hook(hook); }
  ~LookupHookFor() { net::set_lookup_hook(nullptr); }
  LookupHookFor(const LookupHookFor &) = delete;
  LookupHookFor &operator=(const LookupHookFor &) = delete;
};

// An eventfd that a thread makes readable after a delay, noting when it did.
class DelayedWake {
 public:
  explicit DelayedWake(std::chrono::milliseconds delay)
      : fd_(::eventfd(0, EFD_CLOEXEC)), thread_([this, delay] {
          std::this_thread::sleep_for(delay);
          fired_at_ = Clock::now();
          (void)::eventfd_write(fd_, 1);
        }) {}
  ~DelayedWake() {
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  DelayedWake(const DelayedWake &) = delete;
  DelayedWake &operator=(const DelayedWake &) = delete;
  int fd() const { return fd_; }
  // Waits for the wake-up and says when it was given.
  Clock::time_point fired_at() {
    if (thread_.joinable()) thread_.join();
    return fired_at_;
  }

 private:
  int fd_;
  Clock::time_point fired_at_;
  std::thread thread_;
};

enum class Stuck { lookup, connect };
enum class EndedBy { limit, wake };

struct BlockedConnectCase {
  const char *name;
  Stuck stuck;
  EndedBy ended_by;
  const char *console_out;
  const char *console_err;
};

void PrintTo(const BlockedConnectCase &c, std::ostream *out) { *out << c.name; }

const BlockedConnectCase kBlockedConnects[] = {
    {"lookup_runs_out_of_time", Stuck::lookup, EndedBy::limit, "", "getting address info failed\n"},
    {"lookup_woken", Stuck::lookup, EndedBy::wake, "", "getting address info failed\n"},
    {"full_backlog_runs_out_of_time", Stuck::connect, EndedBy::limit, "getting address info...done\n",
     "connect to all address failed\n"},
    {"full_backlog_woken", Stuck::connect, EndedBy::wake, "getting address info...done\n",
     "connect to all address failed\n"},
};

class BlockedConnect : public ::testing::TestWithParam<BlockedConnectCase> {};

TEST_P(BlockedConnect, EndsInTimeLikeAnUnreachableHost) {
  const BlockedConnectCase &c = GetParam();
  FullBacklog backlog;
  LookupHookFor hook(slow_lookup);
  // The limit is 1 s when it is to end the attempt, far beyond the test when the wake-up is.
  const auto limit = c.ended_by == EndedBy::limit ? 1000ms : 30000ms;
  const std::string port = std::to_string(backlog.port);
  network_t net{};
  net::ConnectFailure failure;
  std::chrono::duration<double> took{};
  // Measured from the wake-up itself: the waker's delay starts before the connect does, and on a
  // busy machine the gap between the two is no fixed share of it.
  std::chrono::duration<double> after_wake{};
  {
    DelayedWake wake(200ms);
    ConsoleCapture capture;
    const auto start = Clock::now();
    EXPECT_EQ(net::connect_tcp_within(&net, c.stuck == Stuck::lookup ? kSlowHost : "127.0.0.1", port.c_str(),
                                      limit, c.ended_by == EndedBy::wake ? wake.fd() : -1, &failure),
              -1);
    const auto ended = Clock::now();
    took = ended - start;
    after_wake = ended - wake.fired_at();
    EXPECT_EQ(capture.out(), c.console_out);
    EXPECT_EQ(capture.err(), c.console_err);
  }
  EXPECT_EQ(net.host, nullptr);
  // What the user is told: which step it was, whether the limit or the wake-up ended it, where.
  EXPECT_EQ(failure.step, c.stuck == Stuck::lookup ? net::ConnectFailure::Step::lookup
                                                    : net::ConnectFailure::Step::connect);
  EXPECT_EQ(failure.timed_out, c.ended_by == EndedBy::limit);
  EXPECT_EQ(failure.woken, c.ended_by == EndedBy::wake);
  EXPECT_EQ(failure.address, c.stuck == Stuck::connect ? "127.0.0.1:" + port : std::string());
  if (c.ended_by == EndedBy::limit) {
    EXPECT_GE(took.count(), 0.95);
    EXPECT_LT(took.count(), 2.0);
  } else {
    EXPECT_GE(after_wake.count(), 0.0) << "ended before it was woken";
    EXPECT_LT(after_wake.count(), 0.3);  // well under a second after the wake-up
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, BlockedConnect, ::testing::ValuesIn(kBlockedConnects),
                         [](const auto &info) { return std::string(info.param.name); });

// The reason of a failure is what the resolver and the socket answered, and the address that
// gave it is named as a user can tell addresses apart.
TEST(ConnectWithin, AFailureKeepsWhatTheSystemAnswered) {
  const RefusingPort refusing;
  const std::string port = std::to_string(refusing.port);
  struct Row {
    const char *host;
    net::ConnectFailure::Step step;
    int lookup_error;
    int system_error;
    std::string address;
  };
  const Row rows[] = {
      {"127.0.0.1", net::ConnectFailure::Step::connect, 0, ECONNREFUSED, "127.0.0.1:" + port},
      // The .invalid domain never resolves (RFC 2606).
      {"badhost.invalid", net::ConnectFailure::Step::lookup, EAI_NONAME, 0, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.host);
    network_t net{};
    net::ConnectFailure failure;
    ConsoleCapture capture;
    EXPECT_EQ(net::connect_tcp_within(&net, row.host, port.c_str(), 5000ms, -1, &failure), -1);
    EXPECT_EQ(failure.step, row.step);
    EXPECT_EQ(failure.lookup_error, row.lookup_error);
    EXPECT_EQ(failure.system_error, row.system_error);
    EXPECT_EQ(failure.address, row.address);
    EXPECT_FALSE(failure.timed_out);
    EXPECT_FALSE(failure.woken);
  }
}

TEST(ConnectWithin, AnAnswerAfterTheLimitIsLeftToTheLookupsThread) {
  LookupHookFor hook([](const char *) { std::this_thread::sleep_for(300ms); });
  network_t net{};
  ConsoleCapture capture;
  EXPECT_EQ(net::connect_tcp_within(&net, "127.0.0.1", "1", 100ms, -1), -1);
  // The abandoned lookup finishes and frees its answer meanwhile; the next one is independent.
  std::this_thread::sleep_for(400ms);
  Listener listening;
  EXPECT_EQ(net::connect_tcp_within(&net, "127.0.0.1", std::to_string(listening.port).c_str(), 1000ms, -1), 0);
  close_tcp(&net);
}

// Sends far more than the socket buffers hold into a peer that never reads.
const std::string kFlood(8 << 20, 'f');

TEST(SendWithin, APeerThatTakesNothingEndsTheConnectionAfterTheLimit) {
  Connection connection;
  IrcBuffer framing;
  int reader_result = 0;
  std::thread reader([&] {
    IrcBuffer incoming;
    reader_result = gettext_tcp(&connection.client, &incoming.buffer);
  });
  std::string text = kFlood;
  ConsoleCapture capture;
  const auto start = Clock::now();
  EXPECT_EQ(net::sendtext_tcp_within(&connection.client, &framing.buffer, text.data(), static_cast<int>(text.size()),
                                     net::SendLimit{300ms}),
            -1);
  const std::chrono::duration<double> took = Clock::now() - start;
  EXPECT_GE(took.count(), 0.29);
  EXPECT_LT(took.count(), 1.5);
  // The reader on the same connection sees it end, as for a lost connection.
  reader.join();
  EXPECT_EQ(reader_result, -1);
  // The reader says so too, in either order.
  EXPECT_THAT(capture.err(), ::testing::HasSubstr("send msg failed: 110\n"));
  EXPECT_THAT(capture.err(), ::testing::HasSubstr("connection already closed\n"));
}

TEST(SendWithin, TheWholeSendEndsAtItsDeadlineEvenWhileThePeerTakesBytes) {
  Connection connection;
  std::atomic<bool> reading{true};
  std::thread slow_peer([&] {
    char chunk[512];
    while (reading && ::recv(connection.peer.socket, chunk, sizeof chunk, 0) > 0)
      std::this_thread::sleep_for(1ms);
  });
  IrcBuffer framing;
  std::string text = kFlood;
  ConsoleCapture capture;
  const auto start = Clock::now();
  EXPECT_EQ(net::sendtext_tcp_within(&connection.client, &framing.buffer, text.data(), static_cast<int>(text.size()),
                                     net::SendLimit{30000ms, start + 300ms}),
            -1);
  const std::chrono::duration<double> took = Clock::now() - start;
  EXPECT_LT(took.count(), 1.0);
  reading = false;
  slow_peer.join();
}

// Signals handled without SA_RESTART interrupt a blocked call with EINTR.
std::atomic<int> signals_handled{0};
void count_signal(int) { signals_handled.fetch_add(1); }

class InterruptingSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction action{};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked call returns EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
    signals_handled = 0;
  }
  void TearDown() override { sigaction(SIGUSR1, &previous_, nullptr); }

  // Signals the thread a few times while it is blocked; true when the signals landed.
  static bool interrupt(std::thread &blocked) {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(30ms);
      pthread_kill(blocked.native_handle(), SIGUSR1);
    }
    std::this_thread::sleep_for(30ms);
    return signals_handled.load() == 5;
  }

  struct sigaction previous_{};
};

enum class Receiver { plain, with_deadline };

class InterruptedReceive : public InterruptingSignal, public ::testing::WithParamInterface<Receiver> {};

TEST_P(InterruptedReceive, GoesOnWaitingAndTakesTheLine) {
  Connection connection;
  IrcBuffer framing;
  int result = 0;
  std::thread reader([&] {
    result = GetParam() == Receiver::plain
                 ? gettext_tcp(&connection.client, &framing.buffer)
                 : net::gettext_tcp_by(&connection.client, &framing.buffer, Clock::now() + 10s);
  });
  EXPECT_TRUE(interrupt(reader));
  ASSERT_EQ(::send(connection.peer.socket, "hello\r\n", 7, MSG_NOSIGNAL), 7);
  reader.join();
  EXPECT_EQ(result, 7);
  EXPECT_EQ(framing.take(), "hello\r\n");
}

INSTANTIATE_TEST_SUITE_P(Receivers, InterruptedReceive, ::testing::Values(Receiver::plain, Receiver::with_deadline),
                         [](const auto &info) { return info.param == Receiver::plain ? "plain" : "with_deadline"; });

TEST_F(InterruptingSignal, SendCutShortGoesOnWithTheRestInOrder) {
  Connection connection;
  std::string block_bytes(4 << 20, '\0');
  for (std::size_t i = 0; i < block_bytes.size(); ++i) block_bytes[i] = static_cast<char>(i * 7 + i / 4096);
  data_t block{static_cast<uint32_t>(block_bytes.size()), block_bytes.data()};
  int result = -2;
  std::thread sender([&] { result = sendbytes_tcp(&connection.client, &block, 0); });
  EXPECT_TRUE(interrupt(sender));  // the peer has not read yet: the send is blocked
  data_t received{0, nullptr};
  ASSERT_EQ(getbytes_tcp(&connection.peer, &received, 1), 0);
  sender.join();
  EXPECT_EQ(result, 0);
  ASSERT_EQ(received.size, block.size);
  EXPECT_EQ(std::memcmp(received.data, block_bytes.data(), block.size), 0);
  std::free(received.data);
}

}  // namespace
}  // namespace tarnwick::test
