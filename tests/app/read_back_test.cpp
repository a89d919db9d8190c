// Reading back in the real program on a private X display (Xvfb, keys and taps by xdotool) while
// another user (a plain-socket client) talks in a channel on a real ngircd: Page Up keeps the view
// where the user reads as lines arrive, the mark counts them, End, Ctrl+End and a tap on the mark
// go back down; leaving a tab and coming back shows a marker after the last line seen there.
#include "ngircd_server.h"
#include "program_runner.h"
#include "raw_user.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace tarnwick::test {
namespace {

std::string tab_index(const WindowDump& dump, const std::string& name) {
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[3] == name) return row[1];
  return {};
}

// The row with key for the tab named name, or an empty one.
std::vector<std::string> tab_row(const WindowDump& dump, const std::string& key, const std::string& name) {
  const std::string index = tab_index(dump, name);
  for (const auto& row : dump.rows)
    if (row.size() >= 3 && row[0] == key && row[1] == index) return row;
  return {};
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool has_line(const WindowDump& dump, const std::string& tab, const std::string& ending) {
  const auto lines = dump.lines_of(tab);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return ends_with(l, ending); });
}

// "view" rows: tab, at the bottom (0 or 1), the first line on screen (its index and text).
bool at_bottom(const WindowDump& dump, const std::string& tab) {
  const auto row = tab_row(dump, "view", tab);
  return row.size() >= 5 && row[2] == "1";
}
std::string top_line(const WindowDump& dump, const std::string& tab) {
  const auto row = tab_row(dump, "view", tab);
  return row.size() >= 5 ? row[4] : std::string();
}
// "below" rows: tab, x, y, w, h in the window, the mark's text.
std::string mark_text(const WindowDump& dump, const std::string& tab) {
  const auto row = tab_row(dump, "below", tab);
  return row.size() >= 7 ? row[6] : std::string();
}
// "marker" rows: tab, the index and text of the line the marker follows.
std::string marker_after(const WindowDump& dump, const std::string& tab) {
  const auto row = tab_row(dump, "marker", tab);
  return row.size() >= 4 ? row[3] : std::string();
}

class ReadingBack : public ::testing::Test {
 protected:
  ReadingBack() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  // bob in #a and #b; the program (nick "me") joins both on start-up.
  void SetUp() override {
    ASSERT_TRUE(bob_.connect_as(server_.port(), "bob")) << bob_.dump() << server_.log();
    ASSERT_TRUE(bob_.send_line("JOIN #a,#b"));
    ASSERT_TRUE(bob_.wait_for(" JOIN :#b") || bob_.wait_for(" JOIN #b")) << bob_.dump();
    folder_.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                                 {"autojoin/channels", "#a,#b"}}));
    program_ = std::make_unique<RunningProgram>(folder_, std::vector<std::string>{"work.ini"}, "xcb");
    ASSERT_TRUE(shows([](const WindowDump& d) {
      const auto a = d.nicks_of("#a");
      const auto b = d.nicks_of("#b");
      return std::find(a.begin(), a.end(), "me") != a.end() && std::find(b.begin(), b.end(), "me") != b.end();
    }, "#a and #b joined"));
  }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition, const std::string& what) {
    last_ = program_->wait_dump(condition, std::chrono::seconds(10));
    if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"));
  }

  void tap_at(const std::vector<std::string>& row, std::size_t first) {
    const auto window = last_->rect("window");
    keyboard_.tap((*window)[0] + std::stoi(row.at(first)) + std::stoi(row.at(first + 2)) / 2,
                  (*window)[1] + std::stoi(row.at(first + 1)) + std::stoi(row.at(first + 3)) / 2);
  }
  void select(const std::string& tab) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return !tab_index(d, tab).empty(); }, tab));
    tap_at(tab_row(*last_, "tabrect", tab), 2);
    ASSERT_TRUE(shows([&](const WindowDump& d) { return !tab_row(d, "view", tab).empty(); }, tab + " on screen"));
  }
  // bob says "word 1" ... "word count" in #a; the program shows the last of them.
  void bob_says(const std::string& word, int count) {
    for (int i = 1; i <= count; ++i)
      ASSERT_TRUE(bob_.send_line("PRIVMSG #a :" + word + " " + std::to_string(i)));
    const std::string last = "bob: " + word + " " + std::to_string(count);
    ASSERT_TRUE(shows([&](const WindowDump& d) { return has_line(d, "#a", last); }, last));
  }
  // Page Up from the input line: the view leaves the bottom; the first line it shows then.
  std::string page_up() {
    keyboard_.press("Prior");
    EXPECT_TRUE(shows([](const WindowDump& d) { return !tab_row(d, "view", "#a").empty() && !at_bottom(d, "#a"); },
                      "#a scrolled up"));
    return top_line(*last_, "#a");
  }
  // The view stayed on the line read while count lines came, and its mark says so.
  void expect_still_reading(const std::string& read, const std::string& mark) {
    EXPECT_TRUE(shows([&](const WindowDump& d) { return mark_text(d, "#a") == mark; }, "the mark " + mark));
    EXPECT_FALSE(at_bottom(*last_, "#a")) << last_->text;
    EXPECT_EQ(top_line(*last_, "#a"), read) << last_->text;
  }
  void expect_back_at_bottom(const std::string& why) {
    EXPECT_TRUE(shows([](const WindowDump& d) { return at_bottom(d, "#a") && tab_row(d, "below", "#a").empty(); },
                      "#a back at the bottom after " + why));
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  NgircdServer server_;
  RawIrcUser bob_;
  ProgramFolder folder_;
  std::unique_ptr<RunningProgram> program_;
  XdotoolKeyboard keyboard_{display_.name(), display_.authority()};
  std::optional<WindowDump> last_;
};

TEST_F(ReadingBack, TheViewStaysWhereTheUserReadsUntilEndOrTheMarkTakesItDown) {
  select("#a");
  bob_says("early", 60);
  ASSERT_TRUE(shows([](const WindowDump& d) { return at_bottom(d, "#a"); }, "#a following"));
  const auto input = last_->centre_on_screen("input");
  ASSERT_TRUE(input.has_value());
  keyboard_.tap((*input)[0], (*input)[1]);

  // Page Up, twelve lines: the view does not move and says how many came.
  std::string read = page_up();
  bob_says("later", 12);
  expect_still_reading(read, "12 new lines below");
  keyboard_.press("End");
  expect_back_at_bottom("End");
  EXPECT_TRUE(ends_with(last_->lines_of("#a").back(), "bob: later 12"));

  // A tap on the mark, then Ctrl+End inside a draft, which keeps the draft.
  read = page_up();
  bob_says("again", 1);
  expect_still_reading(read, "1 new line below");
  tap_at(tab_row(*last_, "below", "#a"), 2);
  expect_back_at_bottom("a tap on the mark");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("focus") == "input_line"; }, "the focus in the input line"));
  keyboard_.type("draft");
  read = page_up();
  bob_says("more", 3);
  expect_still_reading(read, "3 new lines below");
  keyboard_.press("Left");
  keyboard_.press("ctrl+End");
  expect_back_at_bottom("Ctrl+End");

  // None of it went to the server: the draft is the next thing bob hears from the program.
  const std::size_t before = bob_.seen();
  keyboard_.press_return();
  const auto heard = bob_.wait_for_line([](const std::string& l) { return l.rfind(":me!", 0) == 0; },
                                        std::chrono::seconds(10), before);
  ASSERT_TRUE(heard) << bob_.dump();
  EXPECT_TRUE(ends_with(*heard, "PRIVMSG #a :draft")) << *heard;
}

TEST_F(ReadingBack, ComingBackToATabShowsWhereReadingStopped) {
  select("#a");
  bob_says("seen", 3);
  select("#b");
  bob_says("unseen", 2);
  EXPECT_TRUE(marker_after(*last_, "#a").empty()) << "no marker before the user comes back:\n" << last_->text;
  select("#a");
  EXPECT_TRUE(shows([](const WindowDump& d) { return ends_with(marker_after(d, "#a"), "bob: seen 3"); },
                    "the marker after the last line seen"));

  // Read, left again, more lines: the marker moves to the new place.
  select("#b");
  bob_says("newer", 1);
  select("#a");
  EXPECT_TRUE(shows([](const WindowDump& d) { return ends_with(marker_after(d, "#a"), "bob: unseen 2"); },
                    "the marker moved after the lines read since"));

  // Left and back with nothing new: no marker.
  select("#b");
  select("#a");
  EXPECT_TRUE(shows([](const WindowDump& d) { return marker_after(d, "#a").empty(); }, "no marker"));
}

}  // namespace
}  // namespace tarnwick::test
