// The real program against small hostile loopback servers: from every state of the connection
// flows a close signal ends it within two seconds with exit code 0, saying QUIT first when the
// session was registered; a server that throws the client out at once is not hammered; and what
// the user clicks or types on the screen during a flow is not replayed once it has ended.
// Each test prints the time from the signal to the exit.
#include "hostile_servers.h"
#include "program_runner.h"
#include "scripted_server.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

namespace tarnwick::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kExitLimit = 2s;

// Accepted, never welcomed.
Script silent_script() { return {}; }
// Welcomed, then thrown out at once.
Script thrown_out_script() {
  return {{"USER", {":srv 001 me :Welcome", "ERROR :Closing link"}, true}};
}

bool is_connected(const WindowDump& d) { return d.value("connected") == "1"; }
bool is_offline(const WindowDump& d) { return d.value("connected") == "0"; }
bool left_key_reads(const WindowDump& d, const std::string& text) {
  return std::any_of(d.rows.begin(), d.rows.end(), [&](const auto& row) {
    return row.size() >= 6 && row[0] == "key" && row[5] == text;
  });
}

// What went on the wire after the signal, for the figures: whether the client said goodbye.
void report_quit(ScriptedServer& server) {
  const bool quit = server.wait_for_line("QUIT", 500ms).has_value();
  std::cout << "QUIT on the wire: " << (quit ? "yes" : "no") << " ("
            << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ")\n";
}

int count_lines(const ScriptedServer& server, const std::string& prefix) {
  int count = 0;
  for (const RecordedLine& line : server.lines())
    if (line.text.starts_with(prefix)) ++count;
  return count;
}

class HangTest : public ::testing::Test {
 protected:
  // The program of a profile for port (values added), started and watched.
  void start(const std::string& port, std::map<std::string, std::string> values,
             const std::string& platform = "offscreen") {
    values.emplace("connection/connect_on_startup", "1");
    folder_.write("work.ini", profile_text(port, values));
    program_ = std::make_unique<RunningProgram>(folder_, std::vector<std::string>{"work.ini"}, platform);
  }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what, std::chrono::milliseconds timeout = 10s) {
    last_ = program_->wait_dump(condition, timeout);
    if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"));
  }

  // Sends the signal and checks the exit: code 0 within kExitLimit. The time it took.
  std::chrono::milliseconds signal_and_expect_exit(int number = SIGTERM) {
    const auto sent = Clock::now();
    program_->signal(number);
    const std::optional<int> code = program_->wait_exit(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    std::cout << "exit " << took.count() << " ms after the signal ("
              << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ")\n";
    EXPECT_EQ(code, 0) << "no exit, or not a clean one";
    EXPECT_LT(took, kExitLimit);
    return took;
  }

  ProgramFolder folder_;
  std::unique_ptr<RunningProgram> program_;
  std::optional<WindowDump> last_;
};

class RegistrationSignalTest : public HangTest, public ::testing::WithParamInterface<int> {};

TEST_P(RegistrationSignalTest, ServerThatNeverWelcomes) {
  ScriptedServer server;
  server.add_script(silent_script());
  start(server.port_text(), {});
  ASSERT_TRUE(server.wait_for_line("USER")) << server.dump();
  std::this_thread::sleep_for(300ms);
  signal_and_expect_exit(GetParam());
  report_quit(server);
}

// Registered, the channels' join still to come: the goodbye goes out, the join never.
TEST_F(HangTest, JoinDelayAfterTheWelcome) {
  ScriptedServer server;
  server.add_script(welcome_script("me"));
  start(server.port_text(), {{"autojoin/channels", "#c"}, {"autojoin/delay", "20000"}});
  ASSERT_TRUE(server.wait_for_line("USER")) << server.dump();
  std::this_thread::sleep_for(500ms);
  signal_and_expect_exit();
  EXPECT_TRUE(server.wait_for_line("QUIT :gone fishing", 1s)) << server.dump();
  EXPECT_EQ(count_lines(server, "JOIN"), 0) << server.dump();
  report_quit(server);
}

INSTANTIATE_TEST_SUITE_P(Signals, RegistrationSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sigint"; });

TEST_F(HangTest, TcpConnectThatNeverCompletes) {
  FullBacklogServer server;
  start(server.port_text(), {{"connection/reconnect_retries", "3"}});
  ASSERT_TRUE(shows([](const WindowDump& d) { return left_key_reads(d, "Cancel"); }, "the Cancel key"));
  std::this_thread::sleep_for(500ms);
  signal_and_expect_exit();
}

TEST_F(HangTest, ReconnectPauseAfterTheServerDroppedTheLink) {
  ScriptedServer server;
  server.add_script(welcome_script("me"));
  server.add_script(silent_script());
  start(server.port_text(), {{"connection/reconnect_retries", "3"}});
  ASSERT_TRUE(shows(is_connected, "the connection"));
  server.close_connection();
  ASSERT_TRUE(shows([](const WindowDump& d) { return left_key_reads(d, "Cancel"); }, "the reconnect"));
  std::this_thread::sleep_for(1s);
  signal_and_expect_exit();
  EXPECT_EQ(server.connections(), 1) << "no attempt after the signal";
  report_quit(server);
}

TEST_F(HangTest, ReconnectAttemptThatIsNeverWelcomed) {
  ScriptedServer server;
  server.add_script(welcome_script("me"));
  server.add_script(silent_script());
  start(server.port_text(), {{"connection/reconnect_retries", "5"}});
  ASSERT_TRUE(shows(is_connected, "the connection"));
  server.close_connection();
  ASSERT_TRUE(server.wait_for_connections(2, 12s)) << server.dump();
  ASSERT_TRUE(server.wait_for_line("NICK", 5s, 3)) << server.dump();
  std::this_thread::sleep_for(300ms);
  signal_and_expect_exit();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(server.connections(), 2) << "no attempt after the signal";
  report_quit(server);
}

TEST_F(HangTest, ReconnectQuestionLeftOpen) {
  ScriptedServer server;
  server.add_script(welcome_script("me"));
  start(server.port_text(), {{"connection/reconnect_retries", "0"}});
  ASSERT_TRUE(shows(is_connected, "the connection"));
  server.close_connection();
  ASSERT_TRUE(shows(is_offline, "the lost connection"));
  std::this_thread::sleep_for(500ms);
  signal_and_expect_exit();
  report_quit(server);
}

TEST_F(HangTest, ServerThatStopsReadingWhileConnected) {
  PingFloodServer server;
  start(server.port_text(), {});
  ASSERT_TRUE(server.wait_until_client_stuck()) << "the client's answers never filled the link";
  signal_and_expect_exit();
  EXPECT_TRUE(server.wait_for_client_close());
}

// A server that throws the client out right after the welcome, at every connection: each short
// session is followed by the pause, and the reconnect's own short session is that attempt
// failing, so two retries make two reconnects, 7.5 s apart, and the client gives up.
TEST_F(HangTest, ServerThatThrowsTheClientOutAtOnceIsNotHammered) {
  ScriptedServer server;
  server.add_script(thrown_out_script());
  start(server.port_text(), {{"connection/reconnect_retries", "2"}});
  ASSERT_TRUE(server.wait_for_connections(3, 20s)) << server.dump();
  ASSERT_TRUE(shows([](const WindowDump& d) { return left_key_reads(d, "Connect"); },
                    "offline after the run", 10s));
  const auto lines = last_->lines_of(".status");
  ASSERT_FALSE(lines.empty()) << last_->text;
  EXPECT_EQ(lines.back(), "FAILED TO RECONNECT") << last_->text;
  std::this_thread::sleep_for(1500ms);
  const auto accepted = server.accept_times();
  ASSERT_EQ(accepted.size(), 3u) << server.dump();
  for (std::size_t i = 1; i < accepted.size(); ++i)
    EXPECT_GE(accepted[i] - accepted[i - 1], 7s) << "the pause comes before attempt " << i;
  signal_and_expect_exit();
  EXPECT_EQ(server.connections(), 3);
}

// The real window system: clicks and keys wait in the display's queue while the window thread
// is busy, which is where a replay after the flow would come from.
class ScreenTest : public HangTest {
 protected:
  ScreenTest() {
    display_.export_to_programs(XCB_ASAN_SUPPRESSIONS);
  }

  void tap(const std::string& key) {
    const auto at = last_->centre_on_screen(key);
    ASSERT_TRUE(at) << key << " not shown:\n" << last_->text;
    keyboard_.tap((*at)[0], (*at)[1]);
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  XdotoolKeyboard keyboard_{display_.name(), display_.authority()};
};

TEST_F(ScreenTest, InputDuringAConnectIsDroppedNotReplayed) {
  ScriptedServer server;
  server.add_script(silent_script());
  start(server.port_text(), {}, "xcb");
  ASSERT_TRUE(shows([](const WindowDump& d) { return left_key_reads(d, "Cancel"); }, "the connect"));
  ASSERT_TRUE(server.wait_for_line("USER")) << server.dump();
  tap("input");
  keyboard_.type("hello");
  keyboard_.press_return();
  tap("send");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(server.send_line(":srv 001 me :Welcome"));
  ASSERT_TRUE(shows(is_connected, "the connection"));
  std::this_thread::sleep_for(1500ms);
  last_ = program_->dump();
  ASSERT_TRUE(last_);
  const auto input = std::find_if(last_->rows.begin(), last_->rows.end(),
                                  [](const auto& row) { return row.size() >= 1 && row[0] == "input"; });
  ASSERT_NE(input, last_->rows.end());
  EXPECT_TRUE(input->size() < 6 || input->at(5).empty()) << "typed text replayed:\n" << last_->text;
  EXPECT_EQ(count_lines(server, "hello"), 0) << server.dump();
  EXPECT_EQ(count_lines(server, "PRIVMSG"), 0) << server.dump();
  EXPECT_TRUE(is_connected(*last_));
  signal_and_expect_exit();
  EXPECT_TRUE(server.wait_for_line("QUIT :gone fishing")) << server.dump();
}

TEST_F(ScreenTest, CancelKeyOnTheScreenEndsTheConnect) {
  ScriptedServer server;
  server.add_script(silent_script());
  start(server.port_text(), {}, "xcb");
  ASSERT_TRUE(shows([](const WindowDump& d) { return left_key_reads(d, "Cancel"); }, "the connect"));
  ASSERT_TRUE(server.wait_for_line("USER")) << server.dump();
  tap("key");
  const auto tapped = Clock::now();
  ASSERT_TRUE(shows([](const WindowDump& d) { return left_key_reads(d, "Connect"); }, "offline", 3s));
  EXPECT_LT(Clock::now() - tapped, 1500ms);
  const auto lines = last_->lines_of(".status");
  ASSERT_FALSE(lines.empty()) << last_->text;
  EXPECT_EQ(lines.back(), "FAILED TO CONNECT") << last_->text;
  EXPECT_TRUE(server.wait_for_close(1, 2s));
  signal_and_expect_exit();
}

// The reader blocked in a PING answer while the user disconnects, then the signal.
TEST_F(ScreenTest, DisconnectWhileTheServerStopsReadingThenSignal) {
  PingFloodServer server;
  start(server.port_text(), {}, "xcb");
  ASSERT_TRUE(shows(is_connected, "the connection"));
  ASSERT_TRUE(server.wait_until_client_stuck()) << "the client's answers never filled the link";
  tap("key");
  std::this_thread::sleep_for(100ms);
  signal_and_expect_exit();
  EXPECT_TRUE(server.wait_for_client_close());
}

}  // namespace
}  // namespace tarnwick::test
