// Reconnect attempts that all fail: each is followed by the 7500 ms pause, so this takes about
// 15 seconds of real time.
#include <chrono>
#include <thread>
#include <vector>

#include "client/connection.h"
#include "platform/soft_key_bar.h"
#include "qt_test_support.h"
#include "session_fixture.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Accepts and hangs up at once: registration fails.
tarnwick::test::Script hang_up_script() { return {{"", {}, true}}; }

}  // namespace

class ConnectionTest : public SessionTest {};

TEST_F(ConnectionTest, EveryReconnectAttemptFailingEndsOfflineAfterAPauseEach) {
  server_.add_script(hang_up_script());
  TestProfile profile;
  profile.reconnect_retries = 2;
  write_profile(profile);
  open_window();
  connect_client();
  // The window thread is inside the flow meanwhile, so another thread takes the times.
  std::vector<std::chrono::steady_clock::time_point> accepted;
  std::thread watcher([&] {
    for (int n = 2; n <= 3; ++n)
      if (server_.wait_for_connections(n, 20s))
        accepted.push_back(std::chrono::steady_clock::now());
  });
  server_.close_connection();
  ASSERT_TRUE(
      spin_until([&] { return lines_of(u".status"_s).contains(u"FAILED TO RECONNECT"_s); }, 30000));
  const auto failed = std::chrono::steady_clock::now();
  watcher.join();
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_GE(accepted[1] - accepted[0], kReconnectPause - 100ms);
  EXPECT_GE(failed - accepted[1], kReconnectPause - 100ms)
      << "the last attempt is paused after too";
  EXPECT_EQ(server_.connections(), 3) << "two attempts";
  EXPECT_FALSE(connected());
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_EQ(lines_of(QStringLiteral(".status")),
            (QStringList{QStringLiteral("CONNECTED"), QStringLiteral("DISCONNECTED"),
                         QStringLiteral("FAILED TO RECONNECT")}));
}
