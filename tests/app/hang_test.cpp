// The real program against small hostile loopback servers: from every state of the connection
// flows a close signal ends it within two seconds with exit code 0, saying QUIT first when the
// session was registered; a server that throws the client out at once is not hammered; what
// the user clicks or types on the screen during a flow is not replayed once it has ended; and
// typing to a server that stops reading neither freezes the window nor holds up its end.
// Each test prints the time from the signal to the exit.
#include "hostile_servers.h"
#include "program_runner.h"
#include "scripted_server.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// The resident memory of process pid in KiB, or 0 when unreadable.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:" && status >> word) return std::stol(word);
  return 0;
}

// The client's own JOIN of channel #c<i>: the flood of a server that joins it everywhere.
std::string own_join(int i) { return ":me!u@h JOIN :#c" + std::to_string(i); }

constexpr int kMostWindows = 1000;
constexpr char kRefusalLine[] = "Too many windows (at most 1,000): ";

// The lines of ".status" that tell of refused windows.
std::vector<std::string> refusal_lines(const WindowDump& d) {
  std::vector<std::string> found;
  for (const std::string& line : d.lines_of(".status"))
    if (line.find(kRefusalLine) != std::string::npos) found.push_back(line);
  return found;
}

// How many windows those lines say were refused, in all.
long refusals_told(const WindowDump& d) {
  long total = 0;
  for (const std::string& line : refusal_lines(d)) {
    std::string digits;
    for (char c : line.substr(line.find(kRefusalLine) + std::strlen(kRefusalLine)))
      if (c >= '0' && c <= '9') digits += c;
      else if (c != ',') break;
    total += std::stol(digits);
  }
  return total;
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
  // The second connection's NICK: the lines of the first come before it.
  ASSERT_TRUE(server.wait_for_line("NICK", 5s, server.texts(1).size())) << server.dump();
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

// A server that goes on joining the user to new channels: the window keeps its turns (its dump,
// written from a timer, shows a new count each second) and the signal ends it all the same, the
// goodbye said.
TEST_F(HangTest, ServerThatKeepsJoiningTheUserToChannels) {
  FloodServer server(own_join, INT_MAX);
  start(server.port_text(), {});
  ASSERT_TRUE(shows([](const WindowDump& d) { return refusal_lines(d).size() >= 3; },
                    "three counts of refused windows", 60s));
  EXPECT_EQ(last_->tab_names().size(), static_cast<std::size_t>(kMostWindows));
  ASSERT_TRUE(server.wait_until_sent(server.sent() + 20000, 10s)) << "the flood stopped";
  signal_and_expect_exit();
  EXPECT_TRUE(server.wait_for_client_line("QUIT :gone fishing", 1s));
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

  // A soft key by its text.
  void tap_key_reading(const std::string& text) {
    const auto window = last_->rect("window");
    ASSERT_TRUE(window) << last_->text;
    for (const auto& row : last_->rows) {
      if (row.size() < 6 || row[0] != "key" || row[5] != text) continue;
      keyboard_.tap((*window)[0] + std::stoi(row[1]) + std::stoi(row[3]) / 2,
                    (*window)[1] + std::stoi(row[2]) + std::stoi(row[4]) / 2);
      return;
    }
    FAIL() << "no key " << text << ":\n" << last_->text;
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

// A hundred thousand own JOINs: the first channels get windows up to the most the client keeps,
// ".status" counts every other one in lines a second apart, the status tab answers what is typed,
// and the memory taken once the windows were full grows by little more with the rest.
TEST_F(ScreenTest, ServerThatJoinsTheUserToAHundredThousandChannels) {
  constexpr int kChannels = 100000;
  FloodServer server(own_join, kChannels);
  start(server.port_text(), {}, "xcb");
  ASSERT_TRUE(
      shows([](const WindowDump& d) { return refusals_told(d) > 0; }, "refused windows", 60s));
  const long resident_when_full = resident_kib(program_->pid());
  tap("input");
  keyboard_.type("/me");
  keyboard_.press_return();
  const auto typed = Clock::now();
  ASSERT_TRUE(shows([](const WindowDump& d) {
    const auto lines = d.lines_of(".status");
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("] Usage: /me") != std::string::npos;
    });
  }, "the answer to /me", 5s));
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed);
  std::cout << "/me answered " << answered.count() << " ms after it was typed\n";
  EXPECT_LT(Clock::now() - typed, 2s);

  ASSERT_TRUE(server.wait_until_sent(kChannels, 60s)) << server.sent() << " sent";
  const long refused = kChannels - (kMostWindows - 1);  // ".status" is one of the windows
  ASSERT_TRUE(shows([&](const WindowDump& d) { return refusals_told(d) >= refused; },
                    "every refusal counted", 30s));
  EXPECT_EQ(refusals_told(*last_), refused);
  EXPECT_EQ(last_->tab_names().size(), static_cast<std::size_t>(kMostWindows));
  // Lines of the same second would show the same stamp.
  std::vector<std::string> stamps;
  for (const std::string& line : refusal_lines(*last_))
    stamps.push_back(line.substr(0, line.find(']') + 1));
  EXPECT_EQ(std::adjacent_find(stamps.begin(), stamps.end()), stamps.end())
      << last_->text.substr(0, 4000);
  const long resident_after = resident_kib(program_->pid());
  std::cout << "resident: " << resident_when_full / 1024 << " MiB with the windows full, "
            << resident_after / 1024 << " MiB after " << kChannels << " joins\n";
  // The first thousand windows take tens of MiB: as many again for each thousand more would be
  // gigabytes. What is left is the joins' own passing cost (more under AddressSanitizer, which
  // keeps freed memory back a while).
  EXPECT_LT(resident_after - resident_when_full, 64 * 1024) << "KiB";
  signal_and_expect_exit();
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

std::string input_text(const WindowDump& d) {
  for (const auto& row : d.rows)
    if (row.size() >= 1 && row[0] == "input") return row.size() >= 6 ? row[5] : std::string();
  return {};
}

bool status_shows(const WindowDump& d, const std::string& line) {
  const auto lines = d.lines_of(".status");
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(line); });
}

enum class Ending { signal, close };

void PrintTo(Ending ending, std::ostream* out) { *out << (ending == Ending::signal ? "signal" : "close"); }

class StalledTypingTest : public ScreenTest, public ::testing::WithParamInterface<Ending> {};

// The server stops reading (its PINGs fill the link) while the user types line after line: each
// is taken at once until the client's queue is full, then refused with a word and kept in the
// input line; the keys keep arriving, and the signal or the window's close ends the program in
// time.
TEST_P(StalledTypingTest, TypingKeepsWorkingAndTheProgramEndsInTime) {
  PingFloodServer server;
  start(server.port_text(), {}, "xcb");
  ASSERT_TRUE(shows(is_connected, "the connection"));
  ASSERT_TRUE(server.wait_until_client_stuck()) << "the client's answers never filled the link";
  tap("input");
  constexpr int kLines = 30;  // well past the queue, should the link free a little room meanwhile
  for (int n = 1; n <= kLines; ++n) {
    keyboard_.type("line " + std::to_string(n));
    keyboard_.press_return();
  }
  keyboard_.type(" typed on");
  const std::string last_typed = "line " + std::to_string(kLines) + " typed on";
  // Not fatal: how long the end then takes is worth seeing too.
  EXPECT_TRUE(shows([&](const WindowDump& d) { return input_text(d).ends_with(last_typed); },
                    "every key typed", 3s));
  EXPECT_TRUE(status_shows(*last_, "me: line 1")) << last_->text;
  EXPECT_TRUE(status_shows(*last_, "not sent: the server is not reading")) << last_->text;
  if (GetParam() == Ending::signal) {
    signal_and_expect_exit();
    return;
  }
  // Options, then Exit: the third item of its menu.
  tap_key_reading("Options");
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 3; ++i) keyboard_.press("Down");
  const auto closed = Clock::now();
  keyboard_.press("Return");
  const std::optional<int> code = program_->wait_exit(10s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
  std::cout << "exit " << took.count() << " ms after the close\n";
  EXPECT_EQ(code, 0);
  EXPECT_LT(took, kExitLimit);
}

INSTANTIATE_TEST_SUITE_P(Endings, StalledTypingTest, ::testing::Values(Ending::signal, Ending::close),
                         [](const auto& info) { return info.param == Ending::signal ? "Signal" : "Close"; });

}  // namespace
}  // namespace tarnwick::test
