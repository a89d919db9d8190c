// Joins and leaves of other users folded into one line in the real program on a private X display,
// against ngircd with scripted second users: the run shows as one line, a tap on it (xdotool, at
// the place the window dump gives) shows the lines one by one and another folds them again, the
// user's own line ends the run, and none of it sends anything to the server; and a scripted
// server's netsplit and netjoin batches, each one line of its own.
#include "ngircd_server.h"
#include "scripted_server.h"
#include "program_runner.h"
#include "raw_user.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {
namespace {

bool ends_with(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The lines of a tab without their stamps ("[12:00:00] ").
std::vector<std::string> unstamped(const WindowDump& dump, const std::string& tab) {
  std::vector<std::string> lines;
  for (const std::string& line : dump.lines_of(tab))
    lines.push_back(line.rfind("[", 0) == 0 && line.size() > 11 ? line.substr(11) : line);
  return lines;
}

// The first row of the dump with key whose field at has value; empty when there is none.
std::vector<std::string> row_with(const WindowDump& dump, const std::string& key, std::size_t at,
                                  const std::string& value) {
  const auto found = std::find_if(dump.rows.begin(), dump.rows.end(), [&](const auto& row) {
    return row.size() > at && row[0] == key && row[at] == value;
  });
  return found != dump.rows.end() ? *found : std::vector<std::string>{};
}

std::string tab_index(const WindowDump& dump, const std::string& name) {
  const auto row = row_with(dump, "tab", 3, name);
  return row.empty() ? std::string() : row[1];
}

// The program in #f of a server on a private display, with the taps and reading of its view.
class FoldingView : public ::testing::Test {
 protected:
  FoldingView() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }
  // The program goes before the server it is connected to.
  void TearDown() override { program_.reset(); }

  // Starts the program on the server at port, joining #f, with #f's tab selected.
  void start_in_f(const std::string& port, const std::function<bool(const WindowDump&)>& joined) {
    folder_.write("work.ini", profile_text(port, {{"connection/connect_on_startup", "1"},
                                                  {"autojoin/channels", "#f"}}));
    program_ = std::make_unique<RunningProgram>(folder_, std::vector<std::string>{"work.ini"}, "xcb");
    keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
    ASSERT_TRUE(shows(joined, "#f joined"));
    // The channel's tab, so that its view is on screen.
    const std::string tab = tab_index(*last_, "#f");
    const auto rect = row_with(*last_, "tabrect", 1, tab);
    ASSERT_GE(rect.size(), 6u) << last_->text;
    tap_window(std::stoi(rect[2]) + std::stoi(rect[4]) / 2, std::stoi(rect[3]) + std::stoi(rect[5]) / 2);
    ASSERT_TRUE(shows([&](const WindowDump& d) { return row_with(d, "tab", 3, "#f").at(2) == "1"; },
                      "#f selected"));
  }

  static bool has_member(const WindowDump& d, const std::string& entry) {
    const auto nicks = d.nicks_of("#f");
    return std::find(nicks.begin(), nicks.end(), entry) != nicks.end();
  }

  // A tap at a point of the window.
  void tap_window(int x, int y) {
    const auto window = last_->rect("window");
    keyboard_->tap((*window)[0] + x, (*window)[1] + y);
  }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    return dump_shows(*program_, last_, condition, what);
  }

  bool shows_lines(const std::vector<std::string>& tail, const std::string& what) {
    return shows([&](const WindowDump& d) {
      const auto lines = unstamped(d, "#f");
      return lines.size() >= tail.size() && std::equal(tail.begin(), tail.end(), lines.end() - tail.size());
    }, what);
  }

  // Taps the line of #f's view that reads text (its stamp aside), where the dump says it stands.
  void tap_line(const std::string& text) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return shown_row(d, text).size() >= 7; }, text + " on screen"));
    const auto row = shown_row(*last_, text);
    tap_window(std::stoi(row[2]) + 24, std::stoi(row[3]) + std::stoi(row[5]) / 2);
  }

  static std::vector<std::string> shown_row(const WindowDump& d, const std::string& text) {
    const std::string tab = tab_index(d, "#f");
    for (const auto& row : d.rows)
      if (row.size() >= 7 && row[0] == "shown" && row[1] == tab && ends_with(row[6], "] " + text)) return row;
    return {};
  }

  XvfbDisplay display_;  // first made, last stopped
  ProgramFolder folder_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<XdotoolKeyboard> keyboard_;
  std::optional<WindowDump> last_;
};

class Folding : public FoldingView {
 protected:
  void SetUp() override {
    start_in_f(server_.port_text(), [](const WindowDump& d) { return has_member(d, "@me"); });
  }

  // A user who joins #f; the next one joins only once the server has confirmed it.
  RawIrcUser& joined(const std::string& nick) {
    users_.push_back(std::make_unique<RawIrcUser>());
    RawIrcUser& user = *users_.back();
    EXPECT_TRUE(user.connect_as(server_.port(), nick)) << server_.log();
    user.send_line("JOIN #f");
    EXPECT_TRUE(user.wait_for(":" + nick + "!" )) << user.dump();
    EXPECT_TRUE(user.wait_for(" 366 ")) << user.dump();
    return user;
  }

  NgircdServer server_;
  std::vector<std::unique_ptr<RawIrcUser>> users_;
};

TEST_F(Folding, ARunOfJoinsAndLeavesIsOneLineThatATapUnfolds) {
  RawIrcUser& ann = joined("ann");
  const std::size_t mark = ann.seen();
  for (const char* nick : {"ben", "cat", "dan", "eve", "fay"}) joined(nick);
  users_[4]->send_line("QUIT :bye now");
  ASSERT_TRUE(ann.wait_for(":eve!")) << ann.dump();
  users_[5]->send_line("PART #f :later");
  const std::string folded = "ann, ben and 2 more joined; eve and fay joined and left";
  ASSERT_TRUE(shows_lines({folded}, "the folded run")) << last_->text;
  const auto lines = unstamped(*last_, "#f");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return ends_with(l, "joined"); }), 0)
      << last_->text;

  tap_line(folded);
  const std::vector<std::string> each{"ann joined", "ben joined", "cat joined", "dan joined",
                                      "eve joined", "fay joined", "eve quit (\"bye now\")",
                                      "fay parted (later)"};
  ASSERT_TRUE(shows_lines(each, "the run's lines one by one")) << last_->text;
  tap_line("cat joined");
  ASSERT_TRUE(shows_lines({folded}, "the run folded again")) << last_->text;

  // The user's own line ends the run; the next join starts another.
  const auto input = last_->rect("input");
  tap_window((*input)[0] + (*input)[2] / 2, (*input)[1] + (*input)[3] / 2);
  keyboard_->type("hello");
  keyboard_->press_return();
  ASSERT_TRUE(shows_lines({folded, "me: hello"}, "the own line after the run")) << last_->text;
  joined("gus");
  EXPECT_TRUE(shows_lines({folded, "me: hello", "gus joined"}, "a new run after the line"))
      << last_->text;

  // Neither the run nor the taps sent anything: the user's line is the first of the program's.
  const auto first_from_me = ann.wait_for_line(
      [](const std::string& line) { return line.rfind(":me!", 0) == 0; }, std::chrono::seconds(5), mark);
  ASSERT_TRUE(first_from_me) << ann.dump();
  EXPECT_EQ(first_from_me->substr(first_from_me->find(' ') + 1), "PRIVMSG #f :hello") << ann.dump();
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// A server with batches: the 37 members of #f leave in one netsplit batch and come back in one
// netjoin batch. Each batch is one line, a tap shows its lines one by one, and the nick list
// loses and regains every member.
class BatchFolding : public FoldingView {
 protected:
  void SetUp() override {
    std::string names = ":srv 353 me = #f :@me";
    for (int i = 0; i < kMembers; ++i) names += " n" + std::to_string(i);
    server_.add_script({{"USER", {":srv CAP * LS :batch"}},
                        {"CAP REQ :batch", {":srv CAP me ACK :batch"}},
                        {"CAP END", {":srv 001 me :Welcome"}},
                        {"JOIN", {":me!u@h JOIN :#f", names, ":srv 366 me #f :End of NAMES list"}}});
    start_in_f(server_.port_text(), [](const WindowDump& d) { return has_member(d, "n36"); });
  }

  // The batch of the 37 members as the server sends it, one line of theirs each from rest.
  void send_batch(const std::string& type, const std::string& rest) {
    ASSERT_TRUE(server_.send_line(":srv BATCH +" + type + " " + type + " a.example b.example"));
    for (int i = 0; i < kMembers; ++i)
      ASSERT_TRUE(server_.send_line("@batch=" + type + " :n" + std::to_string(i) + "!u@h " + rest));
    ASSERT_TRUE(server_.send_line(":srv BATCH -" + type));
  }

  static constexpr int kMembers = 37;
  ScriptedServer server_;
};

TEST_F(BatchFolding, ANetsplitAndANetjoinAreOneLineEachThatATapUnfolds) {
  send_batch("netsplit", "QUIT :a.example b.example");
  const std::string split = "netsplit a.example \u2194 b.example: 37 quit";
  ASSERT_TRUE(shows_lines({split}, "the netsplit as one line")) << last_->text;
  EXPECT_FALSE(has_member(*last_, "n0")) << last_->text;
  EXPECT_EQ(last_->nicks_of("#f").size(), 1u) << last_->text;

  tap_line(split);
  std::vector<std::string> each;
  for (int i = 0; i < kMembers; ++i) each.push_back("n" + std::to_string(i) + " quit (a.example b.example)");
  ASSERT_TRUE(shows_lines(each, "the netsplit's quits one by one")) << last_->text;
  tap_line("n36 quit (a.example b.example)");
  ASSERT_TRUE(shows_lines({split}, "the netsplit folded again")) << last_->text;

  send_batch("netjoin", "JOIN :#f");
  ASSERT_TRUE(shows_lines({split, "netjoin a.example \u2194 b.example: 37 back"}, "the netjoin as its own line"))
      << last_->text;
  EXPECT_EQ(last_->nicks_of("#f").size(), static_cast<std::size_t>(kMembers) + 1) << last_->text;
}

}  // namespace
}  // namespace tarnwick::test
