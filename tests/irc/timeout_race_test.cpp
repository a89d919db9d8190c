// The registration time-out racing the reader: the time-out fires while the reader is between
// two receives, or while the welcome is already received but not yet handed back.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "irc/connect.h"
#include "irc/irc.h"
#include "net/tcp_seams.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;

// Installs a receive hook for one test.
class ReceiveHookFor {
 public:
  explicit ReceiveHookFor(net::ReceiveHook hook) { net::set_receive_hook(hook); }
  ~ReceiveHookFor() { net::set_receive_hook(nullptr); }
  ReceiveHookFor(const ReceiveHookFor &) = delete;
  ReceiveHookFor &operator=(const ReceiveHookFor &) = delete;
};

bool holds(const char *data, long size, std::string_view text) {
  return std::string_view(data, static_cast<std::size_t>(size)).find(text) != std::string_view::npos;
}

class TimeOutRace : public ::testing::Test {
 protected:
  void init() {
    ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "u", "r", "bob", "", "", 0), 0);
  }
  void TearDown() override {
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }
  ScriptedServer server;
  irc_t irc{};
};

TEST_F(TimeOutRace, WelcomeReceivedJustBeforeTheTimeOutFiredStillFails) {
  server.add_script(welcome_script("bob"));
  init();
  // The welcome is on hand, but the reader is held until the time-out has fired.
  ReceiveHookFor hold([](int, const char *data, long size) {
    if (holds(data, size, " 001 ")) std::this_thread::sleep_for(1500ms);
  });
  EXPECT_EQ(irc::connect_within(&irc, 1000ms), -1);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_EQ(irc.buf.data, nullptr);
  EXPECT_TRUE(server.wait_for_close(1)) << server.dump();
}

// The socket a test opens while the reader is held between two receives of one line.
std::atomic<int> foreign_read_end{-1};
std::atomic<int> foreign_write_end{-1};
constexpr std::string_view kForeignBytes = "lf\r\n:srv 001 bob :Welcome\r\n";

TEST_F(TimeOutRace, ReaderBetweenTwoReceivesNeverReadsAnotherSocketsBytes) {
  server.add_script({});
  init();
  ReceiveHookFor hold([](int, const char *data, long size) {
    if (!holds(data, size, ":srv NOTICE * :ha")) return;
    std::this_thread::sleep_for(700ms);  // the 300 ms time-out fires meanwhile
    // A descriptor closed by the time-out would be the lowest free one, handed to this pair.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    foreign_read_end = fds[0];
    foreign_write_end = fds[1];
    (void)::send(fds[1], kForeignBytes.data(), kForeignBytes.size(), MSG_NOSIGNAL);
  });
  std::thread half_line([&] {
    if (server.wait_for_line("USER")) server.send_raw(":srv NOTICE * :ha");
  });
  EXPECT_EQ(irc::connect_within(&irc, 300ms), -1);
  half_line.join();
  ASSERT_GE(foreign_read_end.load(), 0);
  char left[64];
  const ssize_t unread = ::recv(foreign_read_end, left, sizeof left, MSG_DONTWAIT | MSG_PEEK);
  EXPECT_EQ(unread, static_cast<ssize_t>(kForeignBytes.size())) << "the reader took another socket's bytes";
  ::close(foreign_read_end);
  ::close(foreign_write_end);
}

}  // namespace
}  // namespace tarnwick::test
