// Reconnect runs that all fail: each failed attempt is followed by the 7500 ms pause, so each
// takes about 15 seconds of real time.
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "client/connection.h"
#include "platform/soft_key_bar.h"
#include "qt_test_support.h"
#include "session_fixture.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class ConnectionTest : public SessionTest {};

// The pause the flows wait after a failed attempt, as the user sees it; not the constant the
// code uses, so that a changed constant shows here.
constexpr auto kPause = 7500ms;
constexpr auto kPauseSlack = 1000ms;

struct RunCase {
  const char* description;
  tarnwick::test::Script later_connections;
  QStringList status;  // the status tab afterwards
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.description; }

class ReconnectRunTest : public ConnectionTest, public ::testing::WithParamInterface<RunCase> {};

// A run of two retries after a session that the server ended at once: that short session was the
// run's first failed attempt, so its pause comes first, then one more attempt and its pause,
// then the client gives up: two connections in all, 7.5 s apart.
TEST_P(ReconnectRunTest, ShortSessionCountsAsTheFirstFailedAttempt) {
  server_.add_script(GetParam().later_connections);
  TestProfile profile;
  profile.reconnect_retries = 2;
  write_profile(profile);
  open_window();
  connect_client();
  std::vector<std::chrono::steady_clock::time_point> accepted;
  // The window thread is inside the flow meanwhile, so another thread takes the times.
  std::thread watcher([&] {
    if (server_.wait_for_connections(2, 20s)) accepted.push_back(std::chrono::steady_clock::now());
  });
  const auto lost = std::chrono::steady_clock::now();
  server_.close_connection();
  ASSERT_TRUE(
      spin_until([&] { return lines_of(u".status"_s).contains(u"FAILED TO RECONNECT"_s); }, 30000));
  const auto failed = std::chrono::steady_clock::now();
  watcher.join();
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_GE(accepted[0] - lost, kPause - 100ms);
  EXPECT_LT(accepted[0] - lost, kPause + kPauseSlack);
  EXPECT_GE(failed - accepted[0], kPause - 100ms) << "the last attempt is paused after too";
  EXPECT_LT(failed - accepted[0], kPause + kPauseSlack);
  EXPECT_EQ(server_.connections(), 2) << server_.dump();
  EXPECT_FALSE(connected());
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_EQ(lines_of(QStringLiteral(".status")), GetParam().status);
}

const RunCase kRunCases[] = {
    // Accepted and hung up at once: the registration fails.
    {"AttemptHungUpOn",
     {{"", {}, true}},
     {u"CONNECTED"_s, u"DISCONNECTED"_s, u"FAILED TO RECONNECT"_s}},
    {"ThrownOutAgainRightAfterTheWelcome",
     {{"USER", {":srv 001 me :Welcome", "ERROR :Closing link"}, true}},
     {u"CONNECTED"_s, u"DISCONNECTED"_s, u"CONNECTED"_s, u"DISCONNECTED"_s,
      u"FAILED TO RECONNECT"_s}},
};

INSTANTIATE_TEST_SUITE_P(Runs, ReconnectRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.description); });

// A session the server ends at once is a failed attempt: the pause comes before the reconnect,
// which asks nothing.
TEST_F(ConnectionTest, LostConnectionWithRetriesReconnectsWithoutAQuestion) {
  write_profile({});
  open_window();
  connect_client();
  bool asked = false;
  when_modal_shows([&](QWidget* modal) {
    asked = true;
    modal->close();
  }, 12000);
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return connected() && lines_of(u".status"_s).size() == 3; }, 12000))
      << lines_of(u".status"_s).join(u'|').toStdString() << server_.dump();
  EXPECT_EQ(lines_of(QStringLiteral(".status")),
            (QStringList{QStringLiteral("CONNECTED"), QStringLiteral("DISCONNECTED"),
                         QStringLiteral("CONNECTED")}));
  EXPECT_EQ(menu_bar_id(), kOnlineMenuBar);
  // The new connection is read: a line of it reaches the status tab.
  EXPECT_TRUE(sync_with_receive_thread());
  EXPECT_FALSE(asked);
}
