// Every blocking step of a connect or reconnect ends at once: on the Cancel key the client is
// offline with "FAILED TO CONNECT" (or "FAILED TO RECONNECT") in every tab, and on a close the
// window goes within two seconds. Real loopback servers stall each step: one that never
// welcomes, one whose accept queue is full, the join delay, the reconnect's pause.
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

#include "client/connection.h"
#include "hostile_servers.h"
#include "platform/soft_key_bar.h"
#include "qt_test_support.h"
#include "session_fixture.h"

using namespace Qt::StringLiterals;
using tarnwick::test::FullBacklogServer;
using tarnwick::test::ScriptedServer;

namespace {

enum class Stall {
  TcpConnect,             // the server's accept queue is full
  Registration,           // accepted, never welcomed
  JoinDelay,              // welcomed, the join waits 20 s
  ReconnectPause,         // the pause after a lost short session
  ReconnectRegistration,  // the reconnect's attempt is never welcomed
};

enum class Act { CancelKey, Close };

struct StopCase {
  const char* description;
  Stall stall;
  Act act;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.description; }

bool is_reconnect(Stall stall) {
  return stall == Stall::ReconnectPause || stall == Stall::ReconnectRegistration;
}

class FlowStopTest : public SessionTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  // The profile and servers of the stall; reconnect cases are online on server_ afterwards.
  void arrange() {
    TestProfile profile;
    profile.reconnect_retries = 3;
    switch (GetParam().stall) {
      case Stall::TcpConnect:
        backlog_.emplace();
        profile.port = backlog_->port_text();
        break;
      case Stall::Registration:
        silent_.add_script({});
        profile.port = silent_.port_text();
        break;
      case Stall::JoinDelay:
        profile.delay = 20000;
        profile.channels = "#c";
        // Sent right after the welcome, so its arrival shows the join delay has begun.
        profile.perform = "MODE me +i";
        break;
      case Stall::ReconnectPause:
        server_.add_script({{"", {}, true}});
        break;
      case Stall::ReconnectRegistration:
        server_.add_script({});
        break;
    }
    write_profile(profile);
    open_window();
    ASSERT_TRUE(window_->started());
    if (is_reconnect(GetParam().stall)) connect_client();
  }

  // Whether the flow has reached the step under test.
  bool stalled() {
    if (menu_bar_id() != kConnectingMenuBar) return false;
    switch (GetParam().stall) {
      case Stall::TcpConnect:
      case Stall::ReconnectPause:
        return true;
      case Stall::Registration:
        return silent_.wait_for_line("USER", std::chrono::milliseconds(0)).has_value();
      case Stall::JoinDelay:
        return server_.wait_for_line("MODE me +i", std::chrono::milliseconds(0)).has_value();
      case Stall::ReconnectRegistration:
        return server_.connections() == 2 &&
               server_.wait_for_line("USER", std::chrono::milliseconds(0), first_lines_).has_value();
    }
    return false;
  }

  // Polls from inside the flow's own wait; once the step has run a little, acts on it.
  void act_when_stalled() {
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (!stalled()) return;
      if (!stalled_for_.isValid()) stalled_for_.start();
      if (stalled_for_.elapsed() < 300) return;
      poll_.stop();
      key_text_ = client_widgets().menu_bar->key(0)->text();
      acted_.start();
      if (GetParam().act == Act::CancelKey)
        QTest::mouseClick(client_widgets().menu_bar->key(0), Qt::LeftButton);
      else
        window_->close();
    });
    poll_.start();
  }

  // Runs the flow until it has ended; the time from the act to its end.
  qint64 run_flow() {
    act_when_stalled();
    if (is_reconnect(GetParam().stall)) {
      first_lines_ = server_.texts().size();
      server_.close_connection();
      spin_until([&] { return acted_.isValid() && flow_over(); }, 20000);
    } else {
      client_send_message(UM_CONNECT);
      // A close ends the flow first and then the window.
      spin_until([&] { return flow_over(); }, 5000);
    }
    return acted_.isValid() ? acted_.elapsed() : -1;
  }

  bool flow_over() const {
    if (GetParam().act == Act::Close) return quit_requests_ > 0;
    return menu_bar_id() != kConnectingMenuBar;
  }

  ScriptedServer silent_;
  std::optional<FullBacklogServer> backlog_;
  QTimer poll_;
  QElapsedTimer stalled_for_;
  QElapsedTimer acted_;
  QString key_text_;
  std::size_t first_lines_ = 0;
};

TEST_P(FlowStopTest, EndsAtOnce) {
  arrange();
  const qint64 took = run_flow();
  ASSERT_GE(took, 0) << "the flow never reached the step";
  std::cout << "flow ended " << took << " ms after the act (" << GetParam().description << ")\n";
  EXPECT_EQ(key_text_, u"Cancel"_s) << "the left key during the flow";
  const QString failed = is_reconnect(GetParam().stall) ? u"FAILED TO RECONNECT"_s
                                                        : u"FAILED TO CONNECT"_s;
  if (GetParam().act == Act::CancelKey) {
    EXPECT_LT(took, 1000);
    EXPECT_FALSE(connected());
    EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
    for (const QString& tab : tab_names())
      EXPECT_EQ(lines_of(tab).value(lines_of(tab).size() - 1), failed) << tab.toStdString();
    if (!is_reconnect(GetParam().stall)) {
      // Still usable: the next connect runs as ever.
      write_profile({});
      client_send_message(UM_CONNECT);
      EXPECT_TRUE(connected()) << server_.dump();
    }
  } else {
    EXPECT_LT(took, 2000);
    EXPECT_EQ(quit_requests_, 1);
    EXPECT_FALSE(client_state().receive_thread.joinable()) << "shut down";
  }
  // Past the welcome the session is registered: it is told, and the channels are not joined.
  if (GetParam().stall == Stall::JoinDelay) {
    EXPECT_TRUE(server_.wait_for_line("QUIT :bye now", std::chrono::seconds(2))) << server_.dump();
    EXPECT_FALSE(server_.wait_for_line("JOIN", std::chrono::milliseconds(0))) << server_.dump();
  }
}

const StopCase kStopCases[] = {
    {"CancelDuringTcpConnect", Stall::TcpConnect, Act::CancelKey},
    {"CancelDuringRegistration", Stall::Registration, Act::CancelKey},
    {"CancelDuringJoinDelay", Stall::JoinDelay, Act::CancelKey},
    {"CancelDuringReconnectPause", Stall::ReconnectPause, Act::CancelKey},
    {"CancelDuringReconnectRegistration", Stall::ReconnectRegistration, Act::CancelKey},
    {"CloseDuringTcpConnect", Stall::TcpConnect, Act::Close},
    {"CloseDuringRegistration", Stall::Registration, Act::Close},
    {"CloseDuringJoinDelay", Stall::JoinDelay, Act::Close},
    {"CloseDuringReconnectPause", Stall::ReconnectPause, Act::Close},
    {"CloseDuringReconnectRegistration", Stall::ReconnectRegistration, Act::Close},
};

INSTANTIATE_TEST_SUITE_P(Steps, FlowStopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.description); });

}  // namespace
