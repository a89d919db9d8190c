// Faults through the whole client: the server goes away in the middle of a session and comes
// back, cuts the client off right after registration, stalls (accepts and never answers), or
// sends a line too long to take; a server floods while the user closes tabs. The client never
// crashes, the window thread is never held longer than the connection's own waits, every tab and
// its text survive, and the client is back once the server is.
#include "session_fixture.h"

#include "client/connection.h"
#include "irc/connect.h"
#include "platform/tab_control.h"
#include "qt_test_support.h"
#include "ui/chat_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using tarnwick::irc::kRegistrationTimeLimit;
using tarnwick::test::ScriptStep;

namespace {

// The longest time the window thread went without running its timers, while this lives.
class WindowThreadWatch {
 public:
  WindowThreadWatch() {
    clock_.start();
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      longest_ms_ = std::max(longest_ms_, clock_.restart());
    });
    tick_.start(20);
  }
  qint64 longest_ms() const { return std::max(longest_ms_, clock_.elapsed()); }

 private:
  QTimer tick_;
  QElapsedTimer clock_;
  qint64 longest_ms_ = 0;
};

// The longest the window thread may go without serving its events: the flows wait in an event
// loop of their own while registration and the pauses run elsewhere, and a disconnect waits at
// most about a second for its QUIT.
constexpr qint64 kLongestOwnWaitMs = 1500;

// A loopback port that completes connections (the kernel's backlog does) and never answers.
class StalledServer {
 public:
  StalledServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~StalledServer() { ::close(fd_); }
  std::string port_text() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class Faults : public SessionTest {
 protected:
  // Online with a channel tab and a private tab, each holding a line.
  void start_session(const TestProfile& profile) {
    write_profile(profile);
    open_window();
    connect_client();
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#c"));
    ASSERT_TRUE(server_.send_line(":srv 353 me = #c :@me a b"));
    ASSERT_TRUE(server_.send_line(":a!u@h PRIVMSG #c :before the fault"));
    ASSERT_TRUE(server_.send_line(":b!u@h PRIVMSG me :a private word"));
    ASSERT_TRUE(sync_with_receive_thread()) << server_.dump();
    tabs_before_ = tab_names();
  }

  // Every tab is still there with its line from before the fault.
  void expect_tabs_and_text_kept() {
    EXPECT_EQ(tab_names(), tabs_before_);
    EXPECT_TRUE(lines_of(QStringLiteral("#c")).join(u'|').contains(QStringLiteral("a: before the fault")))
        << lines_of(QStringLiteral("#c")).join(u'|').toStdString();
    EXPECT_TRUE(lines_of(QStringLiteral("b")).join(u'|').contains(QStringLiteral("b: a private word")));
  }

  QStringList tabs_before_;
};

TEST_F(Faults, ServerGoneMidFloodComesBackWithRetries) {
  // Connection 2 finds the server still down (closed at once), connection 3 finds it back.
  server_.add_script({ScriptStep{"", {}, true}});
  server_.add_script(tarnwick::test::welcome_script("me"));
  start_session({});
  WindowThreadWatch watch;
  std::string flood;
  for (int i = 0; i < 300; ++i) flood += ":a!u@h PRIVMSG #c :flood line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(server_.send_raw(flood));
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return server_.connections() == 3 && connected(); }, 20000))
      << server_.dump();
  EXPECT_LE(watch.longest_ms(), kLongestOwnWaitMs);
  expect_tabs_and_text_kept();
  EXPECT_TRUE(sync_with_receive_thread()) << "the new connection is not read";
  const QStringList status = lines_of(QStringLiteral(".status"));
  EXPECT_TRUE(status.contains(QStringLiteral("DISCONNECTED")));
  EXPECT_EQ(status.count(QStringLiteral("CONNECTED")), 2);
}

TEST_F(Faults, CutOffAfterRegistrationWithoutRetriesAsksAndComesBackOnConnect) {
  server_.add_script(tarnwick::test::welcome_script("me"));
  TestProfile profile;
  profile.reconnect_retries = 0;
  start_session(profile);
  QString asked;
  answer_next_modal(QStringLiteral("No"), &asked);
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return !asked.isEmpty(); }));
  spin_for(100);
  EXPECT_FALSE(connected());
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  expect_tabs_and_text_kept();
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << server_.dump();
  EXPECT_EQ(server_.connections(), 2);
  expect_tabs_and_text_kept();
  EXPECT_TRUE(sync_with_receive_thread());
}

struct TooLongCase {
  const char* description;
  std::string bytes;
};
void PrintTo(const TooLongCase& c, std::ostream* out) { *out << c.description; }

const TooLongCase kTooLong[] = {
    {"LineOf4096Bytes", ":a!u@h PRIVMSG #c :" + std::string(4096, 'x') + "\r\n"},
    {"BytesWithoutLineEnd", std::string(2048, 'y')},
    {"PrefixWithoutCommand", ":srv\r\n"},
};

class TooLong : public Faults, public ::testing::WithParamInterface<TooLongCase> {};

TEST_P(TooLong, EndsTheConnectionAndTheClientReconnects) {
  server_.add_script(tarnwick::test::welcome_script("me"));
  start_session({});
  WindowThreadWatch watch;
  ASSERT_TRUE(server_.send_raw(GetParam().bytes));
  ASSERT_TRUE(spin_until([&] { return server_.connections() == 2 && connected(); }, 10000))
      << server_.dump();
  EXPECT_LE(watch.longest_ms(), kLongestOwnWaitMs);
  expect_tabs_and_text_kept();
  EXPECT_TRUE(sync_with_receive_thread());
}

INSTANTIATE_TEST_SUITE_P(Bytes, TooLong, ::testing::ValuesIn(kTooLong),
                         [](const auto& info) { return std::string(info.param.description); });

// Registration waits its full limit for a server that never answers; the window keeps running.
TEST_F(Faults, StalledServerFailsTheConnectAfterItsLimitAndTheRealOneConnects) {
  StalledServer stalled;
  TestProfile profile;
  profile.port = stalled.port_text();
  write_profile(profile);
  open_window();
  ASSERT_TRUE(window_->started());
  WindowThreadWatch watch;
  const auto started = std::chrono::steady_clock::now();
  client_send_message(UM_CONNECT);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(connected());
  EXPECT_GE(took, kRegistrationTimeLimit - 1s);
  EXPECT_LT(took, kRegistrationTimeLimit + 10s);
  EXPECT_LE(watch.longest_ms(), kLongestOwnWaitMs);
  const QStringList status = lines_of(QStringLiteral(".status"));
  ASSERT_GE(status.size(), 2);
  EXPECT_EQ(without_stamp(status[status.size() - 2]),
            QStringLiteral("timed out after 30 s waiting for the server's welcome"));
  EXPECT_EQ(status.back(), QStringLiteral("FAILED TO CONNECT"));
  // The server is back (the profile now names one that answers).
  write_profile({});
  client_send_message(UM_CONNECT);
  EXPECT_TRUE(connected()) << server_.dump();
  EXPECT_TRUE(sync_with_receive_thread());
}

// The receive thread keeps writing into channel windows while the user closes them one after
// the other; a channel line opens its window again.
TEST_F(Faults, FloodWhileTabsAreClosed) {
  start_session({});
  std::string joins;
  for (int c = 0; c < 8; ++c) joins += ":me!u@h JOIN :#f" + std::to_string(c) + "\r\n";
  ASSERT_TRUE(server_.send_raw(joins));
  ASSERT_TRUE(sync_with_receive_thread());
  std::atomic<bool> done{false};
  std::thread flood([&] {
    for (int chunk = 0; chunk < 100; ++chunk) {
      std::string lines;
      for (int i = 0; i < 60; ++i) {
        const std::string channel = "#f" + std::to_string((chunk + i) % 8);
        lines += ":a!u@h PRIVMSG " + channel + " :line " + std::to_string(i) + "\r\n";
        if (i % 20 == 0) lines += ":b!u@h JOIN :" + channel + "\r\n:b!u@h PART " + channel + " :x\r\n";
      }
      if (!server_.send_raw(lines)) break;
      std::this_thread::sleep_for(2ms);
    }
    done = true;
  });
  TabControl* tabs = client_widgets().tab_control;
  int closed = 0;
  while (!done) {
    for (int i = tabs->itemCount() - 1; i >= 1; --i) {
      const QString name = tabs->itemText(i);
      if (name.startsWith(u"#f") && chat_window_close(tabs, i) == 0) ++closed;
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
  }
  flood.join();
  ASSERT_TRUE(server_.send_line("PING :after-the-flood"));
  ASSERT_TRUE(sync_with_receive_thread()) << server_.dump();
  EXPECT_TRUE(server_.wait_for_line("PONG :after-the-flood"));
  EXPECT_GT(closed, 8) << "no window was closed during the flood";
  EXPECT_TRUE(connected());
  EXPECT_EQ(server_.connections(), 1);
  // What was not closed is intact.
  EXPECT_TRUE(tab_names().contains(QStringLiteral("#c")));
  EXPECT_TRUE(lines_of(QStringLiteral("#c")).join(u'|').contains(QStringLiteral("a: before the fault")));
}

}  // namespace
