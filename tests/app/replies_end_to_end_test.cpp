// What the server answers, through the real program on a private X display (Xvfb, xdotool)
// against a real InspIRCd with a second user on a plain socket: a /whois told as one block in the
// tab where it was typed, a refusal of a command typed in a channel shown there, a message to the
// channel's ops shown in the channel, a CTCP request saying who asked, a mode line from InspIRCd
// (whose last argument comes as a trailing one) without its colon, the replies without the nick
// they are addressed to, and the server's last word on shutting down before DISCONNECTED. And what
// away-notify, chghost and invite-notify tell of the other members: bob dimmed in the nick list
// while away and plain again when back, with no line either time; a host an operator changes
// taken in without a quit and a join; the operator's invitation of a third user told in #c.
#include "inspircd_server.h"
#include "program_runner.h"
#include "raw_user.h"
#include "scripted_server.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tarnwick::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The index of the first line of tab that contains part, or -1.
long line_index(const WindowDump& dump, const std::string& tab, const std::string& part,
                long from = 0) {
  const auto lines = dump.lines_of(tab);
  for (long i = from; i < static_cast<long>(lines.size()); ++i)
    if (contains(lines[static_cast<std::size_t>(i)], part)) return i;
  return -1;
}

bool says(const WindowDump& dump, const std::string& tab, const std::string& part) {
  return line_index(dump, tab, part) >= 0;
}

class RepliesOnTheDisplay : public ::testing::Test {
 protected:
  RepliesOnTheDisplay() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  void SetUp() override {
    try {
      server_ = std::make_unique<InspircdServer>();
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << error.what();
    }
  }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    last_ = program_->wait_dump(condition, std::chrono::seconds(10));
    if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"))
                                         << "\nInspIRCd:\n" << server_->log();
  }

  // The program (nick "me") on start-up in #c, which it opened.
  void start_in_c() {
    folder_ = std::make_unique<ProgramFolder>();
    folder_->write("work.ini", profile_text(server_->port_text(), {{"connection/connect_on_startup", "1"},
                                                                    {"autojoin/channels", "#c"}}));
    program_ = std::make_unique<RunningProgram>(*folder_, std::vector<std::string>{"work.ini"}, "xcb");
    ASSERT_TRUE(shows([](const WindowDump& d) { return lists(d, "#c", "@me"); }, "#c with @me"));
  }

  static bool lists(const WindowDump& dump, const std::string& tab, const std::string& nick) {
    const auto nicks = dump.nicks_of(tab);
    return std::find(nicks.begin(), nicks.end(), nick) != nicks.end();
  }

  // The nicks of the tab's list that the window shows dimmed.
  static std::vector<std::string> dimmed_of(const WindowDump& dump, const std::string& tab) {
    const std::string index = tab_index(dump, tab);
    std::vector<std::string> dimmed;
    for (const auto& row : dump.rows)
      if (row.size() >= 3 && row[0] == "nickdim" && row[1] == index) dimmed.push_back(row[2]);
    return dimmed;
  }

  // Taps the tab and the input line, types text and presses Enter.
  void type_into(const std::string& tab, const std::string& text) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return tab_rect(d, tab).size() >= 6; }, tab));
    const auto window = last_->rect("window");
    const auto rect = tab_rect(*last_, tab);
    keyboard_->tap((*window)[0] + std::stoi(rect[2]) + std::stoi(rect[4]) / 2,
                   (*window)[1] + std::stoi(rect[3]) + std::stoi(rect[5]) / 2);
    ASSERT_TRUE(shows([&](const WindowDump& d) { return selected(d) == tab; }, tab + " selected"));
    const auto input = last_->centre_on_screen("input");
    keyboard_->tap((*input)[0], (*input)[1]);
    keyboard_->type(text);
    keyboard_->press_return();
  }

  static std::string tab_index(const WindowDump& dump, const std::string& name) {
    for (const auto& row : dump.rows)
      if (row.size() >= 4 && row[0] == "tab" && row[3] == name) return row[1];
    return {};
  }
  static std::vector<std::string> tab_rect(const WindowDump& dump, const std::string& name) {
    const std::string index = tab_index(dump, name);
    for (const auto& row : dump.rows)
      if (!index.empty() && row.size() >= 6 && row[0] == "tabrect" && row[1] == index) return row;
    return {};
  }
  static std::string selected(const WindowDump& dump) {
    for (const auto& row : dump.rows)
      if (row.size() >= 4 && row[0] == "tab" && row[2] == "1") return row[3];
    return {};
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  std::unique_ptr<InspircdServer> server_;
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<XdotoolKeyboard> keyboard_;
  std::optional<WindowDump> last_;
};

TEST_F(RepliesOnTheDisplay, AnswersAreReadableAndWhereTheyBelong) {
  start_in_c();
  // The server's greeting without the nick it is addressed to.
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return says(d, ".status", "] Your host is irc.tarnwick.test, running version InspIRCd-3");
  }, "the host line as text"));
  EXPECT_EQ(line_index(*last_, ".status", " me :"), -1) << last_->text;

  RawIrcUser bob;
  ASSERT_TRUE(bob.connect_as(server_->port(), "bob")) << bob.dump();
  bob.send_line("JOIN #c");
  ASSERT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "bob joined"); }, "bob's join"));
  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());

  type_into("#c", "/whois bob");
  ASSERT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "] bob is away:") ||
                                                      says(d, "#c", "] bob has been idle"); },
                    "the whois block"));
  const auto block = last_->lines_of("#c");
  const long first = line_index(*last_, "#c", "] bob is bob!bob@127.0.0.1 (");
  ASSERT_GE(first, 0) << last_->text;
  EXPECT_TRUE(contains(block[static_cast<std::size_t>(first) + 1], "] bob is on #c")) << last_->text;
  EXPECT_TRUE(contains(block[static_cast<std::size_t>(first) + 2],
                       "] bob is connected to irc.tarnwick.test (")) << last_->text;
  EXPECT_GT(line_index(*last_, "#c", "] bob has been idle ", first), first) << last_->text;
  EXPECT_FALSE(says(*last_, ".status", "bob")) << last_->text;

  type_into("#c", "/raw KICK #nowhere bob");
  EXPECT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "] #nowhere: No such channel"); },
                    "the refusal in the tab typed in"));
  EXPECT_FALSE(says(*last_, ".status", "No such channel")) << last_->text;

  bob.send_line("PRIVMSG @#c :ops only");
  EXPECT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "] bob (to @): ops only"); },
                    "the message to the ops in #c"));
  EXPECT_EQ(tab_index(*last_, "bob"), "") << last_->text;

  const std::size_t before_request = bob.seen();
  bob.send_line("PRIVMSG me :\x01VERSION\x01");
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return says(d, ".status", "] bob asked for VERSION (not answered)");
  }, "the CTCP request"));

  // InspIRCd sends the last argument of a mode change as a trailing one.
  type_into("#c", "/raw MODE #c +v bob");
  EXPECT_TRUE(bob.wait_for("MODE #c +v :bob")) << bob.dump();
  EXPECT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "] me sets modes +v bob"); },
                    "the mode line without the colon"));
  EXPECT_FALSE(bob.wait_for_line([](const std::string& line) { return contains(line, "VERSION"); },
                                 std::chrono::milliseconds(200), before_request))
      << "the request was answered: " << bob.dump();

  server_->stop();
  EXPECT_TRUE(shows([](const WindowDump& d) {
    const long closing = line_index(d, ".status", "] The server closes the connection: Closing link: ");
    return closing >= 0 && says(d, ".status", "[Server shutting down]") &&
           line_index(d, ".status", "DISCONNECTED", closing) > closing;
  }, "the server's last word before DISCONNECTED"));
}

long count_ending(const WindowDump& dump, const std::string& tab, const std::string& end) {
  const auto lines = dump.lines_of(tab);
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
  });
}

// The stamp of a line said now, "[hh:mm" in UTC (the profile's default).
std::string stamp_of_now(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[16];
  std::strftime(text, sizeof text, "[%H:%M", &utc);
  return text;
}

// InspIRCd echoes the own lines (echo-message) and labels the replies (labeled-response). The
// program's own clock is set far off, so a line stamped by the client and not by the server
// shows it.
TEST_F(RepliesOnTheDisplay, OwnLinesShowOnceAsEchoedAndAQueryIsAnsweredWhereTyped) {
  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(server_->port_text(), {{"connection/connect_on_startup", "1"},
                                                                  {"autojoin/channels", "#c"}}));
  folder_->write("clock", "978310923\n");  // 01:02:03 on 1 January 2001, UTC
  program_ = std::make_unique<RunningProgram>(
      ProgramLaunch{folder_->program(), {"work.ini"}, {}, {"TARNWICK_STAMP_CLOCK=" + (folder_->path() / "clock").string()},
                    folder_->path()},
      "xcb");
  ASSERT_TRUE(shows([](const WindowDump& d) {
    const auto nicks = d.nicks_of("#c");
    return std::find(nicks.begin(), nicks.end(), "@me") != nicks.end();
  }, "#c with @me"));
  RawIrcUser bob;
  ASSERT_TRUE(bob.connect_as(server_->port(), "bob")) << bob.dump();
  bob.send_line("JOIN #c");
  ASSERT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "bob joined"); }, "bob's join"));
  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());

  const auto typed_at = std::chrono::system_clock::now();
  type_into("#c", "hello from me");
  ASSERT_TRUE(bob.wait_for("PRIVMSG #c :hello from me")) << bob.dump();
  ASSERT_TRUE(shows([](const WindowDump& d) { return count_ending(d, "#c", "] me: hello from me") == 1; },
                    "the echoed line in #c"));
  type_into("#c", "/msg bob psst bob");
  ASSERT_TRUE(bob.wait_for("PRIVMSG bob :psst bob")) << bob.dump();
  ASSERT_TRUE(shows([](const WindowDump& d) { return count_ending(d, "bob", "] me: psst bob") == 1; },
                    "the echoed private line in bob's tab"));
  // The second line's echo came after the first's: the first has had its chance to show twice.
  EXPECT_EQ(count_ending(*last_, "#c", "] me: hello from me"), 1) << last_->text;
  EXPECT_EQ(tab_index(*last_, "me"), "") << last_->text;
  const long own = line_index(*last_, "#c", "] me: hello from me");
  ASSERT_GE(own, 0) << last_->text;
  const std::string stamped = last_->lines_of("#c")[static_cast<std::size_t>(own)];
  EXPECT_TRUE(stamped.starts_with(stamp_of_now(typed_at)) ||
              stamped.starts_with(stamp_of_now(typed_at + std::chrono::minutes(1))))
      << "not the server's time: " << stamped;

  // Asked from bob's tab, about #c: the answer is shown where it was asked.
  type_into("bob", "/mode #c");
  EXPECT_TRUE(shows([](const WindowDump& d) { return says(d, "bob", "] #c +"); }, "the modes of #c in bob's tab"));
  EXPECT_FALSE(says(*last_, "#c", "] #c +")) << last_->text;
}

// A server that acknowledges echo-message and never echoes: the typed line is told as not
// delivered once the (shortened) limit has passed, and never shown as said.
TEST_F(RepliesOnTheDisplay, ALineTheServerNeverEchoesIsToldAsNotDelivered) {
  ScriptedServer silent;
  silent.add_script(welcome_script("me"));
  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(silent.port_text(), {{"connection/connect_on_startup", "1"}}));
  program_ = std::make_unique<RunningProgram>(
      ProgramLaunch{folder_->program(), {"work.ini"}, {}, {"TARNWICK_ECHO_WAIT_MS=1500"}, folder_->path()}, "xcb");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("connected") == "1"; }, "the connection"));
  ASSERT_TRUE(silent.send_line(":srv CAP me NEW :echo-message"));
  ASSERT_TRUE(silent.wait_for_line("CAP REQ :echo-message")) << silent.dump();
  ASSERT_TRUE(silent.send_line(":srv CAP me ACK :echo-message"));
  ASSERT_TRUE(silent.send_line(":me!u@h JOIN :#c"));
  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
  type_into("#c", "nobody hears");
  ASSERT_TRUE(silent.wait_for_line("PRIVMSG #c :nobody hears")) << silent.dump();
  EXPECT_TRUE(shows([](const WindowDump& d) { return count_ending(d, "#c", "] not delivered: nobody hears") == 1; },
                    "the line told as not delivered"));
  EXPECT_EQ(count_ending(*last_, "#c", "] me: nobody hears"), 0) << last_->text;
}

TEST_F(RepliesOnTheDisplay, AwayIsDimmedAChangedHostIsNoQuitAndAnInvitationIsTold) {
  start_in_c();

  RawIrcUser bob;
  ASSERT_TRUE(bob.connect_as(server_->port(), "bob")) << bob.dump();
  bob.send_line("JOIN #c");
  ASSERT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "] bob joined"); }, "bob's join"));
  EXPECT_TRUE(dimmed_of(*last_, "#c").empty()) << last_->text;

  bob.send_line("AWAY :gone fishing");
  ASSERT_TRUE(shows([](const WindowDump& d) { return dimmed_of(d, "#c") == std::vector<std::string>{"bob"}; },
                    "bob dimmed"));
  EXPECT_FALSE(says(*last_, "#c", "fishing")) << last_->text;
  bob.send_line("AWAY");
  ASSERT_TRUE(shows([](const WindowDump& d) { return dimmed_of(d, "#c").empty(); }, "bob back"));

  RawIrcUser op;
  ASSERT_TRUE(op.connect_as(server_->port(), "op")) << op.dump();
  op.send_line(std::string("OPER ") + InspircdServer::kOperName + " " + InspircdServer::kOperPassword);
  ASSERT_TRUE(op.wait_for(" 381 ")) << op.dump();
  op.send_line("JOIN #c");
  ASSERT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "op joined"); }, "op's join"));
  // InspIRCd lets a channel's halfops and above invite. The mode line ends the run of joins, so
  // a quit and a join for the host change would show as lines of their own.
  op.send_line("SAMODE #c +o op");
  ASSERT_TRUE(shows([](const WindowDump& d) { return lists(d, "#c", "@op"); }, "@op"));
  RawIrcUser carol;
  ASSERT_TRUE(carol.connect_as(server_->port(), "carol")) << carol.dump();
  op.send_line("CHGHOST bob moved.example");
  ASSERT_TRUE(op.wait_for("moved.example")) << op.dump();
  op.send_line("INVITE carol #c");
  ASSERT_TRUE(shows([](const WindowDump& d) { return says(d, "#c", "] op invited carol to #c"); },
                    "the invitation")) << op.dump();
  // The host change showed nothing between the mode line and the invitation.
  const long mode = line_index(*last_, "#c", "+o op");
  ASSERT_GE(mode, 0) << last_->text;
  EXPECT_EQ(line_index(*last_, "#c", "] op invited carol to #c"), mode + 1) << last_->text;
  const auto nicks = last_->nicks_of("#c");
  EXPECT_EQ(std::count(nicks.begin(), nicks.end(), "bob"), 1) << last_->text;
}

}  // namespace
}  // namespace tarnwick::test
