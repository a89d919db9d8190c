// The everyday commands typed into the real program's input line on a private X display (Xvfb,
// xdotool), against ngircd with bob on a client we did not write (Debian's python3-irc): what bob
// and the server see of each command, and what the user sees in which tab.
#include "ngircd_server.h"
#include "other_user.h"
#include "program_runner.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;

// The name in the first "tab" row whose third field is "1", or an empty string when no tab row is
// marked so.
std::string selected_tab(const WindowDump& dump) {
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[2] == "1") return row[3];
  return {};
}

// Compares the whole nick-list entry, prefix included: "@me" is there only while me is an
// operator, and a search for "bob" does not find "@bob".
bool has_nick(const WindowDump& dump, const std::string& tab, const std::string& nick) {
  const auto nicks = dump.nicks_of(tab);
  return std::find(nicks.begin(), nicks.end(), nick) != nicks.end();
}

// A line of tab whose text after the time stamp "[HH:MM:SS] " matches pattern whole.
bool has_line_matching(const WindowDump& dump, const std::string& tab, const std::string& pattern) {
  // The pattern goes in as a regular expression with no group around it. Callers escape literal
  // brackets and dots themselves and put an alternation in parentheses, since a bare "a|b" would
  // tie the time stamp to "a" alone.
  const std::regex whole("\\[\\d\\d:\\d\\d:\\d\\d\\] " + pattern);
  const auto lines = dump.lines_of(tab);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return std::regex_match(line, whole); });
}

// Counts over the lines of all tabs, so a zero means the text turned up nowhere. A line holding
// part twice counts once.
std::size_t lines_containing(const WindowDump& dump, const std::string& part) {
  std::size_t found = 0;
  for (const std::string& tab : dump.tab_names())
    for (const std::string& line : dump.lines_of(tab)) found += line.find(part) != std::string::npos;
  return found;
}

class EverydayOnTheDisplay : public ::testing::Test {
 protected:
  EverydayOnTheDisplay() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  // The program (nick "me") creates #c and #d on start-up, so it is their operator; bob joins
  // #c, and #c is selected.
  void SetUp() override {
    folder_.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                                {"autojoin/channels", "#c,#d"}}));
    program_ = std::make_unique<RunningProgram>(folder_, std::vector<std::string>{"work.ini"}, "xcb");
    // Both channels must exist with me as operator before bob comes: the server gives operator
    // status to whoever enters an empty channel first, so an earlier bob would take #c.
    ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#c", "@me") && has_nick(d, "#d", "@me"); },
                      "#c and #d joined"));
    bob_ = std::make_unique<OtherUser>(server_.port(), "bob");
    ASSERT_TRUE(bob_->wait_for("welcome")) << bob_->events() << server_.log();
    ASSERT_TRUE(bob_->command("join #c"));
    ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#c", "bob"); }, "bob in #c"));
    keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
    // Comes last because it needs the keyboard and the dump that the wait above left in last_.
    select_tab("#c");
  }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    // Polls a fresh dump every 20 ms for up to 10 s, with at least one try. On success last_ is
    // the very dump that met the condition, and the tests go on reading it; on failure it is the
    // last one tried, possibly none.
    const auto end = std::chrono::steady_clock::now() + 10s;
    do {
      last_ = program_->dump();
      if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"));
  }

  ::testing::AssertionResult shows_line(const std::string& tab, const std::string& pattern) {
    return shows([&](const WindowDump& d) { return has_line_matching(d, tab, pattern); }, tab + ": " + pattern);
  }

  // Needs a dump in last_, so some shows() must have succeeded before. It taps the tab, waits
  // until the selection shows, then taps the input line at its place in the new dump, so that the
  // keys typed next land there.
  void select_tab(const std::string& name) {
    const auto tab = last_->tab_centre_on_screen(name);
    ASSERT_TRUE(tab) << last_->text;
    keyboard_->tap((*tab)[0], (*tab)[1]);
    ASSERT_TRUE(shows([&](const WindowDump& d) { return selected_tab(d) == name; }, name + " selected"));
    const auto input = last_->centre_on_screen("input");
    ASSERT_TRUE(input);
    keyboard_->tap((*input)[0], (*input)[1]);
  }

  // Types the command into the input line and presses Enter; what bob saw since is from then on.
  void type(const std::string& command) {
    // Marked before the first key: an event bob saw earlier cannot pass for this command's, and
    // one that arrives quickly is not missed.
    from_ = bob_->seen();
    keyboard_->type(command);
    keyboard_->press_return();
  }

  ::testing::AssertionResult bob_sees(const std::string& event) {
    // The mark stays where type() put it, so several checks after one command search the same
    // stretch of events, in whatever order they came.
    if (bob_->wait_for(event, 10s, from_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "bob never saw " << event << ":\n" << bob_->events();
  }

  // Reads the file from disk anew at each call, so it shows what the program has saved by then. A
  // file that cannot be opened gives an empty string.
  std::string profile_file() const {
    std::ifstream in(folder_.path() / "work.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  // Members are destroyed in reverse order, so the program also goes before the server it talks to
  // and the folder it runs from.
  NgircdServer server_;
  ProgramFolder folder_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<OtherUser> bob_;
  std::unique_ptr<XdotoolKeyboard> keyboard_;
  // The dump most recently taken by shows(). Checks that read it directly see the window as of
  // that wait, not as of now.
  std::optional<WindowDump> last_;
  std::size_t from_ = 0;
};

// The rows without a channel rely on #c being the selected tab. They run in order, since several
// take back what the row before set: "+o bob" then "-o bob", the ban on carol then its removal. A
// bare nick is banned as "carol!*@*", while a full mask goes out as typed.
TEST_F(EverydayOnTheDisplay, ChannelOperatorsCommandsReachTheChannel) {
  const struct {
    const char* typed;
    const char* seen;
  } rows[] = {
      {"/op bob", "mode\tme\t#c\t+o bob"},
      {"/deop bob", "mode\tme\t#c\t-o bob"},
      {"/voice bob", "mode\tme\t#c\t+v bob"},
      {"/devoice #c bob", "mode\tme\t#c\t-v bob"},
      {"/mode +m", "mode\tme\t#c\t+m"},
      {"/mode #c -m", "mode\tme\t#c\t-m"},
      {"/ban carol", "mode\tme\t#c\t+b carol!*@*"},
      {"/unban carol", "mode\tme\t#c\t-b carol!*@*"},
      {"/ban *!*@spam.example", "mode\tme\t#c\t+b *!*@spam.example"},
      {"/invite bob #d", "invite\tme\t#d"},
      {"/topic #c fresh words", "topic\tme\t#c\tfresh words"},
  };
  for (const auto& row : rows) {
    type(row.typed);
    // Not fatal, so one failing command is named and the rows after it still run.
    EXPECT_TRUE(bob_sees(row.seen)) << row.typed;
  }
  // The invitation alone does not put bob in #d; he has to be there for the /op and /kick that
  // name it.
  ASSERT_TRUE(bob_->command("join #d"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#d", "bob"); }, "bob in #d"));
  // Typed in #c, each names #d first.
  type("/topic #d other words");
  EXPECT_TRUE(bob_sees("topic\tme\t#d\tother words"));
  type("/op #d bob");
  EXPECT_TRUE(bob_sees("mode\tme\t#d\t+o bob"));
  type("/kick #d bob out of here");
  EXPECT_TRUE(bob_sees("kick\tme\t#d\tbob\tout of here"));
  // Bob was made operator just before, so his entry was "@bob" and a look for "bob" alone would
  // pass with him still there.
  EXPECT_TRUE(shows([](const WindowDump& d) { return !has_nick(d, "#d", "bob") && !has_nick(d, "#d", "@bob"); },
                    "bob gone from #d"));
  type("/part #d see you");
  EXPECT_TRUE(shows_line("#d", "me parted \\(see you\\)"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return !has_nick(d, "#d", "@me") && has_nick(d, "#c", "@me"); },
                    "out of #d, still in #c"));
  // No channel is named, so this must go to #c, the tab still selected after the part from #d.
  type("/kick bob behave");
  EXPECT_TRUE(bob_sees("kick\tme\t#c\tbob\tbehave"));
  // The nick-list refreshes after the mode changes end in silence.
  EXPECT_EQ(lines_containing(*last_, "NAMES"), 0u) << last_->text;
}

TEST_F(EverydayOnTheDisplay, AwayNamesPingAndIgnoreShowWhereTheyWereTyped) {
  type("/away gone fishing");
  // The server tells of an away message only to someone who writes to the absent user, so bob has
  // to say something first.
  ASSERT_TRUE(bob_->command("say me are you there"));
  EXPECT_TRUE(bob_sees("away\tme\tgone fishing"));
  type("/back");
  // The next line of bob's is seen only once the server has taken the one before.
  ASSERT_TRUE(bob_->command("userhost me"));
  EXPECT_TRUE(bob_sees("userhost\tme\there"));

  type("/names");
  // Either order of the two names will do; the count and the "@" are fixed.
  EXPECT_TRUE(shows_line("#c", "#c: 2 members: (@me bob|bob @me)"));
  type("/ping bob");
  EXPECT_TRUE(bob_sees("ctcp\tme\tPING"));
  EXPECT_TRUE(shows_line("#c", R"(bob: ping reply in \d+\.\d\d s)"));
  type("/ping");
  // The name becomes part of a pattern, so its dots are escaped: "a.b" turns into "a\.b" and
  // matches nothing but itself.
  const std::string server = std::regex_replace(NgircdServer::kServerName, std::regex("\\."), "\\.");
  EXPECT_TRUE(shows_line("#c", server + R"(: ping reply in \d+\.\d\d s)"));

  // Typed in capitals while the nick is "bob", and lifted below in lower case: the ignore must
  // hold, and end, whatever the case. The profile keeps the spelling typed.
  type("/ignore BOB");
  EXPECT_TRUE(shows_line("#c", "Ignoring BOB"));
  // Read as soon as the line shows, so the program must have saved the profile before it answers.
  EXPECT_NE(profile_file().find("ignore=BOB\n"), std::string::npos) << profile_file();
  ASSERT_TRUE(bob_->command("say #c hidden words"));
  ASSERT_TRUE(bob_->command("say me hidden privately"));
  // Bob's lines reach the server in order, so once his part shows, the two hidden ones have
  // already been passed on and their absence means something. His part and join must still change
  // the nick list while he is ignored.
  ASSERT_TRUE(bob_->command("part #c"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return !has_nick(d, "#c", "bob"); }, "bob's part"));
  ASSERT_TRUE(bob_->command("join #c"));
  EXPECT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#c", "bob"); }, "bob's join"));
  type("/unignore bob");
  EXPECT_TRUE(shows_line("#c", "No longer ignoring bob"));
  ASSERT_TRUE(bob_->command("say #c heard again"));
  EXPECT_TRUE(shows_line("#c", "bob: heard again"));
  // Looks in all tabs, so it would also catch a private tab opened for bob's message.
  EXPECT_EQ(lines_containing(*last_, "hidden"), 0u) << last_->text;
  EXPECT_NE(profile_file().find("ignore=\n"), std::string::npos) << profile_file();
  type("/ignore");
  EXPECT_TRUE(shows_line("#c", "Nobody is ignored"));
  // The one line is the answer to the typed /names; bob's leaving and rejoining must not have
  // added another.
  EXPECT_EQ(lines_containing(*last_, "members:"), 1u) << last_->text;
  // One reply from bob and one from the server.
  EXPECT_EQ(lines_containing(*last_, "ping reply"), 2u) << last_->text;
}

}  // namespace
}  // namespace tarnwick::test
