// irc_abort ends whatever step of irc_connect blocks, at once and from another thread, and keeps
// the record from connecting until irc_init; irc_disconnect and the send limit end a reader that
// is stuck sending to a peer that takes nothing.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include "irc/irc.h"
#include "irc/session_side.h"
#include "loopback.h"
#include "net/tcp_seams.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs irc_connect or irc_recv_message on a second thread against local servers, ends the call and
// measures how long it took to return. AbortedConnect blocks the connect in the step its row
// names, then checks that the record refuses to connect until irc_init runs again. Connected
// starts from a registered session and aborts its waiting reader. StuckSender pairs small socket
// buffers with a peer that stops reading, so the reader blocks in a send and not in a receive.
// Results cross between the threads through promises, whose futures allow waits with a time limit.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr const char *kSlowHost = "localhost";

// The 3 s outlast the 300 ms head start plus the 2 s the test waits, so an abort that merely
// waited for the lookup to finish would be noticed. Other hosts are not delayed.
void slow_lookup(const char *host) {
  if (std::strcmp(host, kSlowHost) == 0) std::this_thread::sleep_for(3s);
}

enum class Step { lookup, tcp_connect, registration_wait, join_delay };

struct AbortCase {
  const char *name;
  Step step;
};

void PrintTo(const AbortCase &c, std::ostream *out) { *out << c.name; }

const AbortCase kAborts[] = {
    {"during_the_name_lookup", Step::lookup},
    {"during_the_tcp_connect", Step::tcp_connect},
    {"during_the_registration_wait", Step::registration_wait},
    {"during_the_join_delay", Step::join_delay},
};

class AbortedConnect : public ::testing::TestWithParam<AbortCase> {
 protected:
  void SetUp() override {
    net::set_lookup_hook(slow_lookup);
    const Step step = GetParam().step;
    // Only the join delay lies behind registration, so it alone needs a welcome; a silent server
    // keeps the registration step blocked.
    if (step == Step::join_delay) {
      server.add_script(welcome_script("bob"));
    } else {
      server.add_script({});  // accepts and says nothing
    }
    // The TCP step must not reach a listener that accepts, so it uses the port of backlog.
    const std::string port = step == Step::tcp_connect ? std::to_string(backlog.port) : server.port_text();
    ASSERT_EQ(irc_init(&irc, step == Step::lookup ? kSlowHost : "127.0.0.1", port.c_str(), "", "u", "r", "bob", "",
                       "#a", step == Step::join_delay ? 30000 : 0),
              0);
  }
  void TearDown() override {
    net::set_lookup_hook(nullptr);
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }

  // Returns once irc_connect on another thread has reached the step of the row.
  void wait_for_the_step() {
    // The first two steps send the server no line to wait for, so a fixed pause has to do; the
    // later ones are recognized by the USER line.
    switch (GetParam().step) {
      case Step::lookup:
      case Step::tcp_connect: std::this_thread::sleep_for(300ms); break;
      case Step::registration_wait: ASSERT_TRUE(server.wait_for_line("USER")) << server.dump(); break;
      case Step::join_delay:
        ASSERT_TRUE(server.wait_for_line("USER")) << server.dump();
        std::this_thread::sleep_for(200ms);  // the welcome is taken meanwhile
        break;
    }
  }

  FullBacklog backlog;
  ScriptedServer server;
  irc_t irc{};
};

TEST_P(AbortedConnect, EndsAtOnceAndStaysAbortedUntilInit) {
  std::promise<void> returned;
  std::future<void> returned_future = returned.get_future();
  // A plain int is enough: the test reads it after join(), which orders the read behind the write.
  int result = 0;
  std::thread connecting([&] {
    result = irc_connect(&irc);
    returned.set_value();
  });
  wait_for_the_step();
  // A wait of 0 ms only asks for the state: had the connect already ended, the abort would have
  // nothing to wake and the timing would mean nothing.
  ASSERT_EQ(returned_future.wait_for(0ms), std::future_status::timeout) << "irc_connect ended on its own";
  const auto aborted_at = Clock::now();
  irc_abort(&irc);
  const bool ended = returned_future.wait_for(2s) == std::future_status::ready;
  const double took = seconds_since(aborted_at);
  connecting.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(result, -1);
  EXPECT_LT(took, 0.2);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_EQ(irc.buf.data, nullptr);
  EXPECT_FALSE(server.wait_for_line("JOIN", 10ms)) << server.dump();

  // Counted after the abort, so an equal count below shows that the refused connect opened no
  // connection.
  const int connections = server.connections();
  const auto again = Clock::now();
  EXPECT_EQ(irc_connect(&irc), -1);
  EXPECT_LT(seconds_since(again), 0.05);
  EXPECT_EQ(server.connections(), connections);

  // irc_init lifts the abort. The first server stays silent in three of the four rows, so a fresh
  // one gives the welcome.
  ScriptedServer working;
  working.add_script(welcome_script("bob"));
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", working.port_text().c_str(), "", "u", "r", "bob", "", "#a", 0), 0);
  EXPECT_EQ(irc_connect(&irc), 0) << working.dump();
  EXPECT_TRUE(working.wait_for_line("JOIN :#a")) << working.dump();
}

INSTANTIATE_TEST_SUITE_P(Steps, AbortedConnect, ::testing::ValuesIn(kAborts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AbortIdle, OnARecordWithNothingInProgressChangesNothingButTheNextConnect) {
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", "1", "", "u", "r", "bob", "", "", 0), 0);
  irc_abort(&irc);
  // The repeat checks that aborting an already aborted record changes nothing more.
  irc_abort(&irc);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_STREQ(irc.nick, "bob");
  EXPECT_EQ(irc_connect(&irc), -1);
}

class Connected : public ::testing::Test {
 protected:
  void SetUp() override {
    server.add_script(welcome_script("bob"));
    ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "u", "r", "bob", "", "", 0), 0);
    ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  }
  void TearDown() override {
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }
  ScriptedServer server;
  irc_t irc{};
};

TEST_F(Connected, AbortWakesABlockedReader) {
  std::promise<int> result;
  std::thread reader([&] {
    char *params[6];
    int count = 0;
    result.set_value(irc_recv_message(&irc, params, &count));
  });
  std::this_thread::sleep_for(100ms);
  const auto aborted_at = Clock::now();
  irc_abort(&irc);
  // The promise keeps its value, so the future can be taken after the reader has started, even if
  // it has already finished.
  std::future<int> outcome = result.get_future();
  const bool ended = outcome.wait_for(2s) == std::future_status::ready;
  const double took = seconds_since(aborted_at);
  reader.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(outcome.get(), -1);
  EXPECT_LT(took, 0.2);
}

// A server that registers its client, then floods it with PINGs and never reads again: the
// client's PONGs fill the socket buffers until the client's send blocks.
class PeerThatStopsReading {
 public:
  PeerThatStopsReading() : listen_fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int small = 4096;
    // Inherited by the accepted socket: a small window fills after a few PONGs.
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // sin_port is still zero, so bind takes a free port, which local_port then looks up.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listen_fd_, 1) != 0)
      throw std::runtime_error("no listener");
    port = local_port(listen_fd_);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutdown comes before join because it wakes a thread blocked in accept, recv or send. Closing
  // comes after, so serve() cannot act on a descriptor number that has been given out again.
  ~PeerThatStopsReading() {
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    const int client = client_fd_.load();
    if (client >= 0) ::shutdown(client, SHUT_RDWR);
    thread_.join();
    if (client >= 0) ::close(client);
    ::close(listen_fd_);
  }
  PeerThatStopsReading(const PeerThatStopsReading &) = delete;
  PeerThatStopsReading &operator=(const PeerThatStopsReading &) = delete;

  int port = 0;

 private:
  void serve() {
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    client_fd_ = client;
    std::string seen;
    char chunk[512];
    // USER may be split over two reads, so the search runs over everything received so far.
    while (seen.find("USER") == std::string::npos) {
      const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
      if (got <= 0) return;
      seen.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string welcome = ":srv 001 bob :Welcome\r\n";
    // The line is 6 + 400 + 2 = 408 bytes long, which fits the 512 bytes of an IRC line.
    const std::string ping = "PING :" + std::string(400, 'p') + "\r\n";
    if (::send(client, welcome.data(), welcome.size(), MSG_NOSIGNAL) <= 0) return;
    // MSG_NOSIGNAL turns a closed connection into a failed send, which ends the loop, instead of a
    // SIGPIPE that would end the test program.
    while (!stopping_ && ::send(client, ping.data(), ping.size(), MSG_NOSIGNAL) > 0) {
    }
  }

  int listen_fd_;
  // Written by serve() and read by the destructor on another thread; -1 means that no client has
  // been accepted yet.
  std::atomic<int> client_fd_{-1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class StuckSender : public ::testing::Test {
 protected:
  // The limits go in after irc_init and before irc_connect; the send buffer can shrink only once
  // the socket exists.
  void connect(const irc::SessionLimits &limits) {
    ASSERT_EQ(irc_init(&irc, "127.0.0.1", std::to_string(peer.port).c_str(), "", "u", "r", "bob", "", "", 0), 0);
    irc::set_session_limits(irc, limits);
    ASSERT_EQ(irc_connect(&irc), 0);
    const int small = 4096;
    ::setsockopt(irc.net.socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  // A reader that answers the flood until a PONG cannot go out.
  void start_reader() {
    reader = std::thread([this] {
      char *params[6];
      int count = 0;
      const int kind = irc_recv_message(&irc, params, &count);
      ended_at = Clock::now();  // before the result, which the test waits for
      result.set_value(kind);
    });
    outcome = result.get_future();
  }
  void TearDown() override {
    // The reader uses irc, so it must be done before the record is torn down; both tests therefore
    // bring the reader to its end themselves.
    if (reader.joinable()) reader.join();
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }

  PeerThatStopsReading peer;
  irc_t irc{};
  std::thread reader;
  std::promise<int> result;
  std::future<int> outcome;
  Clock::time_point ended_at;
};

TEST_F(StuckSender, DisconnectWakesAReaderBlockedInASendAndReturnsWithinASecond) {
  connect({});
  start_reader();
  // Well past the moment the buffers filled: the reader is blocked in a PONG.
  ASSERT_EQ(outcome.wait_for(1s), std::future_status::timeout);
  const auto start = Clock::now();
  irc_disconnect(&irc, "bye");
  const double took = seconds_since(start);
  EXPECT_LT(took, 1.5);
  ASSERT_EQ(outcome.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), -1);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_EQ(irc.buf.data, nullptr);
}

TEST_F(StuckSender, APeerThatTakesNothingForTheSendLimitIsALostConnection) {
  irc::SessionLimits limits;
  limits.send = 300ms;
  connect(limits);
  // Taken before the reader starts, so the elapsed time includes the whole 300 ms limit; less than
  // 0.3 s would mean that the send gave up early.
  const auto start = Clock::now();
  start_reader();
  ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), -1);
  EXPECT_GE(std::chrono::duration<double>(ended_at - start).count(), 0.3);
  EXPECT_EQ(irc.link_open, 1) << "the engine ended the link, not the client";
}

}  // namespace
}  // namespace tarnwick::test
