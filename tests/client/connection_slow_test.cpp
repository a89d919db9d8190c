// Reconnect runs that all fail: each failed attempt is followed by the 7500 ms pause, so each
// takes 15 to 25 seconds of real time.
#include <chrono>
#include <ostream>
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
  int reconnect_retries;
  tarnwick::test::Script later_connections;
  QStringList status;  // the status tab afterwards
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.description; }

class ReconnectRunTest : public ConnectionTest, public ::testing::WithParamInterface<RunCase> {};

// A session that the server ended at once is followed by the pause, as a failed attempt is; then
// the run makes each of its reconnect_retries attempts (a session that the server ends right
// after a reconnect's welcome is that attempt failing), each paused after, the last one included,
// and the client gives up. Seen from the server: one connection more than the retries, 7.5 s
// apart, which also keeps within four connections in any 20 s.
TEST_P(ReconnectRunTest, EveryAttemptIsMadeEachPausedAfterThenTheClientGivesUp) {
  const RunCase& c = GetParam();
  server_.add_script(c.later_connections);
  TestProfile profile;
  profile.reconnect_retries = c.reconnect_retries;
  connect_with(profile);
  const auto lost = std::chrono::steady_clock::now();
  server_.close_connection();
  const int run_ms = (c.reconnect_retries + 1) * (kPause + kPauseSlack) / 1ms;
  ASSERT_TRUE(spin_until(
      [&] { return lines_of(u".status"_s).contains(u"FAILED TO RECONNECT"_s); }, run_ms))
      << server_.dump();
  const auto failed = std::chrono::steady_clock::now();
  const auto accepted = server_.accept_times();
  ASSERT_EQ(accepted.size(), static_cast<std::size_t>(c.reconnect_retries) + 1) << server_.dump();
  auto previous = lost;
  for (std::size_t i = 1; i < accepted.size(); ++i) {
    EXPECT_GE(accepted[i] - previous, kPause - 100ms) << "attempt " << i;
    EXPECT_LT(accepted[i] - previous, kPause + kPauseSlack) << "attempt " << i;
    previous = accepted[i];
  }
  EXPECT_GE(failed - previous, kPause - 100ms) << "the last attempt is paused after too";
  EXPECT_LT(failed - previous, kPause + kPauseSlack);
  spin_for(500);
  EXPECT_EQ(server_.connections(), c.reconnect_retries + 1) << server_.dump();
  EXPECT_FALSE(connected());
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_EQ(lines_of(QStringLiteral(".status")), c.status);
}

const tarnwick::test::Script kHungUpOn = {{"", {}, true}};
const tarnwick::test::Script kThrownOutAfterTheWelcome = {
    {"USER", {":srv 001 me :Welcome", "ERROR :Closing link"}, true}};
const QString kClosing = QString::fromUtf16(kStamp) + u"The server closes the connection: Closing link"_s;

const RunCase kRunCases[] = {
    // Accepted and hung up at once: the registration fails.
    {"AttemptsHungUpOn", 2, kHungUpOn,
     {u"CONNECTED"_s, u"DISCONNECTED"_s,
      u"[09:05:09] the server closed the connection before its welcome (attempt 1 of 2)"_s,
      u"[09:05:09] the server closed the connection before its welcome (attempt 2 of 2)"_s,
      u"FAILED TO RECONNECT"_s}},
    // The server's word on throwing the user out comes before the DISCONNECTED of each attempt.
    {"OneRetryThrownOutAgainRightAfterTheWelcome", 1, kThrownOutAfterTheWelcome,
     {u"CONNECTED"_s, u"DISCONNECTED"_s, u"CONNECTED"_s, kClosing, u"DISCONNECTED"_s,
      u"FAILED TO RECONNECT"_s}},
    {"TwoRetriesThrownOutAgainRightAfterTheWelcome", 2, kThrownOutAfterTheWelcome,
     {u"CONNECTED"_s, u"DISCONNECTED"_s, u"CONNECTED"_s, kClosing, u"DISCONNECTED"_s,
      u"CONNECTED"_s, kClosing, u"DISCONNECTED"_s, u"FAILED TO RECONNECT"_s}},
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

// A session's length counts from its welcome, the join delay included: one that the server ends
// past kShortSession after the welcome lasted, though the joins came later, and the reconnect
// follows at once, without the pause.
TEST_F(ConnectionTest, SessionEndedPastTheShortWindowAfterItsWelcomeReconnectsAtOnce) {
  TestProfile profile;
  profile.delay = 4000;
  profile.reconnect_retries = 1;
  connect_with(profile);
  const auto welcomed = server_.accept_times().at(0);
  spin_for(static_cast<int>((welcomed + 31s - std::chrono::steady_clock::now()) / 1ms));
  const auto lost = std::chrono::steady_clock::now();
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return server_.connections() >= 2; }, 12000)) << server_.dump();
  EXPECT_LT(server_.accept_times().at(1) - lost, 2s) << "paused as after a short session";
  ASSERT_TRUE(spin_until([&] { return connected(); }, 10000));
}
