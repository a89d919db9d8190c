// The real program against a real IRC server (ngircd) and another user on a client we did not
// write (Debian's python3-irc): connect on start-up, perform, the delayed join, what the other
// user does showing in the right tabs, and lines typed on a private X display (Xvfb, xdotool)
// reaching the other user.
#include "ngircd_server.h"
#include "other_user.h"
#include "program_runner.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>

namespace tarnwick::test {
namespace {


bool has_line(const WindowDump& dump, const std::string& tab, const std::string& ending) {
  const auto lines = dump.lines_of(tab);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
  });
}

bool has_nick(const WindowDump& dump, const std::string& tab, const std::string& nick) {
  const auto nicks = dump.nicks_of(tab);
  return std::find(nicks.begin(), nicks.end(), nick) != nicks.end();
}

// The centre on the screen of a row's rectangle (x, y, w, h from field first on: 1 for "input",
// 2 for "tabrect" of a tab index).
std::pair<int, int> centre_on_screen(const WindowDump& dump, const std::vector<std::string>& row,
                                     std::size_t first) {
  const auto window = dump.rect("window");
  const int x = std::stoi(row.at(first)) + std::stoi(row.at(first + 2)) / 2;
  const int y = std::stoi(row.at(first + 1)) + std::stoi(row.at(first + 3)) / 2;
  return {(*window)[0] + x, (*window)[1] + y};
}

std::vector<std::string> row_of(const WindowDump& dump, const std::string& key, const std::string& first = {}) {
  for (const auto& row : dump.rows)
    if (row.size() >= 5 && row[0] == key && (first.empty() || row[1] == first)) return row;
  return {};
}

std::string tab_index(const WindowDump& dump, const std::string& name) {
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[3] == name) return row[1];
  return {};
}

class EndToEnd : public ::testing::Test {
 protected:
  // The program (an X client) finds the private display and its cookie through the environment
  // it inherits, and the sanitizer's word on a false alarm inside the X keyboard library.
  EndToEnd() {
    ::setenv("DISPLAY", display_.name().c_str(), 1);
    ::setenv("XAUTHORITY", display_.authority().c_str(), 1);
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string with_suppressions = options ? std::string(options) + ":" : std::string();
    with_suppressions += std::string("suppressions=") + XCB_ASAN_SUPPRESSIONS;
    ::setenv("ASAN_OPTIONS", with_suppressions.c_str(), 1);
  }

  // Waits for the dump to satisfy condition; a failure message with the last dump otherwise.
  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    last_ = program_->wait_dump(condition, std::chrono::seconds(10));
    if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"))
                                         << "\nngircd:\n" << server_.log();
  }

  // Taps the tab, then the input line, types text and presses Enter.
  void type_into(const std::string& tab, const std::string& text) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return !tab_index(d, tab).empty(); }, tab));
    const auto [tab_x, tab_y] = centre_on_screen(*last_, row_of(*last_, "tabrect", tab_index(*last_, tab)), 2);
    keyboard_->tap(tab_x, tab_y);
    ASSERT_TRUE(shows([&](const WindowDump& d) {
      return std::any_of(d.rows.begin(), d.rows.end(), [&](const auto& r) {
        return r.size() >= 4 && r[0] == "tab" && r[3] == tab && r[2] == "1";
      });
    }, tab + " selected"));
    const auto [input_x, input_y] = centre_on_screen(*last_, row_of(*last_, "input"), 1);
    keyboard_->tap(input_x, input_y);
    keyboard_->type(text);
    keyboard_->press_return();
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  NgircdServer server_;
  std::unique_ptr<OtherUser> alice_;
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<XdotoolKeyboard> keyboard_;
  std::optional<WindowDump> last_;
};

TEST_F(EndToEnd, TalksWithAnotherUserOnNgircd) {
  alice_ = std::make_unique<OtherUser>(server_.port(), "alice");
  ASSERT_TRUE(alice_->wait_for("welcome")) << alice_->events() << server_.log();
  ASSERT_TRUE(alice_->command("join #chan"));
  ASSERT_TRUE(alice_->wait_for("join\talice\t#chan")) << alice_->events();

  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(server_.port_text(),
                                          {{"connection/connect_on_startup", "1"},
                                           {"client/perform", "PRIVMSG alice :performed"},
                                           {"autojoin/channels", "#chan"},
                                           {"autojoin/delay", "1000"}}));
  program_ = std::make_unique<RunningProgram>(*folder_, std::vector<std::string>{"work.ini"}, "xcb");

  // Connected on start-up, perform first, the join a delay later.
  const auto performed = alice_->wait_for("privmsg\tme\tperformed");
  ASSERT_TRUE(performed) << alice_->events() << server_.log();
  const auto joined = alice_->wait_for("join\tme\t#chan", std::chrono::seconds(10), *performed);
  ASSERT_TRUE(joined) << alice_->events();
  EXPECT_GE(alice_->arrival(*joined) - alice_->arrival(*performed), std::chrono::milliseconds(900));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#chan", "@alice") && has_nick(d, "#chan", "me"); },
                    "#chan with @alice and me"));

  // What alice does shows in the right tabs.
  ASSERT_TRUE(alice_->command("say #chan hello everyone"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "alice: hello everyone"); }, "the channel message"));
  ASSERT_TRUE(alice_->command("say me psst"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "alice", "alice: psst"); }, "the private message in its own tab"));
  ASSERT_TRUE(alice_->command("action #chan waves"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "] alice waves"); }, "the action"));
  ASSERT_TRUE(alice_->command("notice me note this"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, ".status", "alice: note this"); }, "the notice in .status"));
  ASSERT_TRUE(alice_->command("topic #chan fresh topic"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "Topic changed by alice to 'fresh topic'"); }, "the topic"));

  // Lines typed with the keyboard reach alice: a message in #chan, a raw line from .status.
  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
  type_into("#chan", "hi alice");
  EXPECT_TRUE(alice_->wait_for("pubmsg\tme\t#chan\thi alice")) << alice_->events();
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "me: hi alice"); }, "the echo"));
  type_into(".status", "PRIVMSG alice :raw line");
  EXPECT_TRUE(alice_->wait_for("privmsg\tme\traw line")) << alice_->events();
  // A command typed in the channel's tab, and a line alice's client formats.
  type_into("#chan", "/me waves back");
  EXPECT_TRUE(alice_->wait_for("action\tme\t#chan\twaves back")) << alice_->events();
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "] me waves back"); }, "the own action"));
  ASSERT_TRUE(alice_->command("say #chan \x02" "bold\x02 \x03" "04red\x03 \x03" "03,01green"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "alice: bold red green"); }, "the formatted line"));

  ASSERT_TRUE(alice_->command("nick alicia"));
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return has_line(d, "#chan", "nickchange alice -> alicia") && has_nick(d, "#chan", "alicia") &&
           !has_nick(d, "#chan", "@alice");
  }, "the nick change"));
  ASSERT_TRUE(alice_->command("kick #chan me out"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "me kicked by alicia (out)"); }, "the kick"));

  // Back into the channel with a raw line, so that alice sees the goodbye.
  const std::size_t before_rejoin = alice_->seen();
  type_into(".status", "JOIN #chan");
  ASSERT_TRUE(alice_->wait_for("join\tme\t#chan", std::chrono::seconds(10), before_rejoin)) << alice_->events();
  const std::size_t before_quit = alice_->seen();
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->wait_exit(), 0);
  // ngircd relays a quit message in quotes.
  EXPECT_TRUE(alice_->wait_for("quit\tme\t\"gone fishing\"", std::chrono::seconds(5), before_quit))
      << alice_->events();
}

}  // namespace
}  // namespace tarnwick::test
