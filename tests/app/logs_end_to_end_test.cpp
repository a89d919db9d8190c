// Conversation logs written by the real program: a session on a private X display against ngircd
// with two other users (every logged kind, the user's own typed line, the status conversation),
// a kill -9 in the middle of a flood from a scripted server, and a logs folder that cannot be
// written and then can.
#include "client/log_format.h"
#include "ngircd_server.h"
#include "other_user.h"
#include "program_runner.h"
#include "scripted_server.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "../config/scratch_mount.h"

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Logged {
  LogKind kind;
  std::string nick;
  std::string text;
  friend bool operator==(const Logged&, const Logged&) = default;
};

void PrintTo(const Logged& l, std::ostream* out) {
  *out << log_kind_word(l.kind) << " " << l.nick << " [" << l.text << "]";
}

std::string this_month() {
  const LogStamp now = log_stamp_of(std::chrono::system_clock::now(), false);
  return log_month_file(now.year(), now.month());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line of a log file, each of which must parse.
std::vector<LogLine> lines_of(const fs::path& file) {
  std::vector<LogLine> lines;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) {
    const std::optional<LogLine> parsed = log_parse_line(line);
    EXPECT_TRUE(parsed.has_value()) << file << ": " << line;
    if (parsed) lines.push_back(*parsed);
  }
  return lines;
}

std::vector<Logged> logged_in(const fs::path& file) {
  std::vector<Logged> logged;
  for (const LogLine& line : lines_of(file)) logged.push_back({line.kind, line.nick, line.text});
  return logged;
}

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool has_line_ending(const WindowDump& dump, const std::string& tab, const std::string& ending) {
  for (const std::string& line : dump.lines_of(tab))
    if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
      return true;
  return false;
}

std::string selected_tab(const WindowDump& dump) {
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[2] == "1") return row[3];
  return {};
}

class LogsEndToEnd : public ::testing::Test {
 protected:
  LogsEndToEnd() {
    display_.export_to_programs(XCB_ASAN_SUPPRESSIONS);
    // A user that quit has closed its script's input: the goodbye written to it later must not
    // end the test.
    std::signal(SIGPIPE, SIG_IGN);
  }
  fs::path logs() const { return folder_.path() / "logs" / "work"; }

  XvfbDisplay display_;  // first made, last stopped
  NgircdServer server_;
  ProgramFolder folder_;
};

TEST_F(LogsEndToEnd, SessionWritesEachConversationsLinesAndAnExitLosesNone) {
  OtherUser bob(server_.port(), "bob");
  ASSERT_TRUE(bob.wait_for("welcome")) << bob.events() << server_.log();
  ASSERT_TRUE(bob.command("join #Logs"));
  ASSERT_TRUE(bob.wait_for("join\tbob\t#Logs")) << bob.events();
  folder_.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                               {"autojoin/channels", "#Logs"},
                                                               {"client/logging", "1"}}));
  RunningProgram program(folder_, {"work.ini"}, "xcb");
  ASSERT_TRUE(bob.wait_for("join\tme\t#Logs")) << bob.events();
  OtherUser carol(server_.port(), "carol");
  ASSERT_TRUE(carol.wait_for("welcome")) << carol.events();
  ASSERT_TRUE(carol.command("join #logs"));
  ASSERT_TRUE(bob.wait_for("join\tcarol\t#logs")) << bob.events();

  for (const char* command : {"say #logs hello \\ \x02world\x02", "action #logs waves", "notice #logs heads up",
                              "topic #logs the topic", "mode #logs +v carol", "kick #logs carol out"})
    ASSERT_TRUE(bob.command(command)) << command;
  ASSERT_TRUE(bob.wait_for("kick\tbob\t#Logs\tcarol\tout")) << bob.events();
  ASSERT_TRUE(carol.command("join #logs"));
  ASSERT_TRUE(bob.wait_for("join\tcarol\t#logs", 10s, bob.seen() - 1)) << bob.events();
  ASSERT_TRUE(carol.command("part #logs :see you"));
  ASSERT_TRUE(bob.wait_for("part\tcarol\t#Logs")) << bob.events();
  ASSERT_TRUE(bob.command("say me psst"));
  ASSERT_TRUE(program.wait_dump([](const WindowDump& d) { return has_line_ending(d, "bob", "bob: psst"); }))
      << "the private line never showed";

  // The user's own line, typed into #Logs (the second tab).
  const auto dump = program.wait_dump([](const WindowDump& d) { return d.centre_on_screen("input").has_value(); });
  ASSERT_TRUE(dump);
  XdotoolKeyboard keyboard(display_.name(), display_.authority());
  const auto input = dump->centre_on_screen("input");
  keyboard.tap((*input)[0], (*input)[1]);
  keyboard.press("alt+2");
  ASSERT_TRUE(program.wait_dump([](const WindowDump& d) { return selected_tab(d) == "#Logs"; }))
      << program.dump()->text;
  keyboard.type("my own line");
  keyboard.press_return();
  ASSERT_TRUE(bob.wait_for("pubmsg\tme\t#Logs\tmy own line")) << bob.events();

  ASSERT_TRUE(bob.command("nick bobby"));
  ASSERT_TRUE(program.wait_dump([](const WindowDump& d) {
    const auto nicks = d.nicks_of("#Logs");
    return std::find(nicks.begin(), nicks.end(), "@bobby") != nicks.end();
  })) << "the nick change never showed";
  // The script ends at quit without answering: what it did shows in the window instead.
  bob.command("quit", 100ms);
  ASSERT_TRUE(program.wait_dump([](const WindowDump& d) { return d.nicks_of("#Logs").size() == 1; }))
      << "bobby's quit never showed";

  program.signal(SIGTERM);
  ASSERT_EQ(program.wait_exit(), 0);

  const std::string month = this_month();
  using K = LogKind;
  const std::vector<Logged> in_channel = logged_in(logs() / "#logs" / month);
  ASSERT_FALSE(in_channel.empty());
  EXPECT_EQ(in_channel.front(), (Logged{K::Join, "me", ""}));
  // What follows the user's join and carol's first join, in the order it happened.
  const std::vector<Logged> expected_tail = {
      {K::Message, "bob", "hello \\ \x02world\x02"},
      {K::Action, "bob", "waves"},
      {K::Notice, "bob", "heads up"},
      {K::Topic, "bob", "the topic"},
      {K::Mode, "bob", "+v carol"},
      {K::Kick, "bob", "carol out"},
      {K::Join, "carol", ""},
      {K::Part, "carol", "see you"},
      {K::Message, "me", "my own line"},
      {K::Nick, "bob", "bobby"},
      {K::Quit, "bobby", "\"done\""},  // ngircd quotes the reason
  };
  const auto tail_start = std::find(in_channel.begin(), in_channel.end(), expected_tail.front());
  ASSERT_NE(tail_start, in_channel.end()) << testing::PrintToString(in_channel);
  EXPECT_EQ(std::vector<Logged>(tail_start, in_channel.end()), expected_tail)
      << testing::PrintToString(in_channel);
  EXPECT_NE(std::find(in_channel.begin(), tail_start, Logged{K::Join, "carol", ""}), tail_start);

  // The private talk, under bob's name and then, renamed with him, under bobby's (a quit is told
  // in the channels only).
  EXPECT_EQ(logged_in(logs() / "bob" / month), (std::vector<Logged>{{K::Message, "bob", "psst"}}));
  EXPECT_EQ(logged_in(logs() / "bobby" / month), (std::vector<Logged>{{K::Nick, "bob", "bobby"}}));

  // The status conversation: the server's replies as notices.
  const std::vector<LogLine> status = lines_of(logs() / "status" / month);
  EXPECT_TRUE(std::any_of(status.begin(), status.end(), [](const LogLine& l) {
    return l.kind == K::Notice && l.nick == "-" && l.text.find("MOTD") != std::string::npos;
  })) << read_file(logs() / "status" / month);

  for (const fs::path& folder : {folder_.path() / "logs", logs(), logs() / "#logs", logs() / "status"})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(logs() / "#logs" / month), 0600u);
}

// A scripted server that joins the program to #c and floods it with numbered lines.
class FloodedProgram : public ::testing::Test {
 protected:
  void start(const std::string& extra_keys = {}) {
    Script script = welcome_script("me");
    script.push_back({"", {":me!u@h JOIN :#c"}});
    server_.add_script(script);
    folder_.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                                 {"client/logging", "1"}}) + extra_keys);
    program_.emplace(folder_, std::vector<std::string>{"work.ini"});
    ASSERT_TRUE(program_->wait_dump([](const WindowDump& d) {
      const auto tabs = d.tab_names();
      return std::find(tabs.begin(), tabs.end(), "#c") != tabs.end();
    })) << server_.dump();
  }
  fs::path channel_log() const { return folder_.path() / "logs" / "work" / "#c" / this_month(); }

  ScriptedServer server_;
  ProgramFolder folder_;
  std::optional<RunningProgram> program_;
};

TEST_F(FloodedProgram, KillInTheMiddleOfAFloodLosesAtMostOneSecond) {
  start();
  // 300 lines a second for four seconds, each batch's time noted once it is sent: slow enough that
  // the lines waiting never fill a write of their own, so only the time bound writes them.
  constexpr int kBatch = 3;
  std::vector<std::pair<std::chrono::steady_clock::time_point, int>> sent;  // when, lines so far
  int count = 0;
  const auto end = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < end) {
    std::string batch;
    for (int i = 0; i < kBatch; ++i) batch += ":bob!b@h PRIVMSG #c :line " + std::to_string(++count) + "\r\n";
    ASSERT_TRUE(server_.send_raw(batch));
    sent.emplace_back(std::chrono::steady_clock::now(), count);
    std::this_thread::sleep_for(10ms);
  }
  const auto killed = std::chrono::steady_clock::now();
  program_->signal(SIGKILL);
  program_->wait_exit();
  // Every line sent a second before the kill was in the file.
  int sent_a_second_before = 0;
  for (const auto& [when, total] : sent)
    if (when <= killed - 1s) sent_a_second_before = total;
  const std::vector<LogLine> lines = lines_of(channel_log());
  int messages = 0;
  for (const LogLine& line : lines) {
    if (line.kind != LogKind::Message) continue;
    ASSERT_EQ(line.text, "line " + std::to_string(++messages)) << "a gap or a torn line";
  }
  EXPECT_GE(messages, sent_a_second_before) << "of " << count << " sent";
  EXPECT_GT(sent_a_second_before, 500);
}

TEST_F(FloodedProgram, UnwritableLogsFolderIsToldOnceAndLoggingResumesWhenItCanBeWritten) {
  fs::create_directories(folder_.path() / "logs" / "work");
  std::optional<ReadOnlyFolder> read_only(std::in_place, folder_.path() / "logs" / "work");
  if (!read_only->ready()) GTEST_SKIP() << read_only->why_not();
  start();
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(server_.send_line(":bob!b@h PRIVMSG #c :lost " + std::to_string(i)));
  auto status_lines = [&](const std::string& start) {
    const auto dump = program_->dump();
    int found = 0;
    if (dump)
      for (const std::string& line : dump->lines_of(".status")) found += line.find(start) != std::string::npos;
    return found;
  };
  ASSERT_TRUE(program_->wait_dump([&](const WindowDump&) { return status_lines("Logging stopped: ") > 0; }))
      << program_->dump()->text;
  ASSERT_TRUE(server_.send_line(":bob!b@h PRIVMSG #c :lost again"));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(status_lines("Logging stopped: "), 1);
  read_only.reset();
  ASSERT_TRUE(server_.send_line(":bob!b@h PRIVMSG #c :kept"));
  ASSERT_TRUE(program_->wait_dump([&](const WindowDump&) { return status_lines("Logging works again") == 1; }))
      << program_->dump()->text;
  program_->signal(SIGTERM);
  ASSERT_EQ(program_->wait_exit(), 0);
  std::vector<std::string> texts;
  for (const LogLine& line : lines_of(channel_log())) texts.push_back(line.text);
  EXPECT_EQ(texts, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace tarnwick::test
