// /list in the real program on a private X display (Xvfb, xdotool) against ngircd, where other
// users (Debian's python3-irc) have made channels with topics: the window lists them with their
// user counts and readable topics, sorts by users at a tap on the header, narrows as the filter
// is typed, joins the channel of a double-tapped row (or of the row chosen when Return is
// pressed) and lists again at a second /list.
#include "ngircd_server.h"
#include "other_user.h"
#include "program_runner.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {
namespace {

using Row = std::vector<std::string>;

std::vector<Row> rows_with(const WindowDump& dump, const std::string& key) {
  std::vector<Row> found;
  for (const Row& row : dump.rows)
    if (!row.empty() && row[0] == key) found.push_back(row);
  return found;
}

// The list's rows on screen as "channel users topic".
std::vector<std::string> listed(const WindowDump& dump) {
  std::vector<std::string> shown;
  for (const Row& row : rows_with(dump, "listrow"))
    if (row.size() >= 9) shown.push_back(row[6] + " " + row[7] + " " + row[8]);
  return shown;
}

std::optional<Row> column(const WindowDump& dump, const std::string& title) {
  for (const Row& row : rows_with(dump, "listcolumn"))
    if (row.size() >= 7 && row[6] == title) return row;
  return std::nullopt;
}

bool label_says(const WindowDump& dump, const std::string& text) {
  for (const Row& row : rows_with(dump, "dialoglabel"))
    if (row.size() >= 2 && row[1] == text) return true;
  return false;
}

bool tab_selected(const WindowDump& dump, const std::string& name) {
  for (const Row& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[3] == name) return row[2] == "1";
  return false;
}

// The centre of a rectangle given on screen from field first of row.
std::pair<int, int> centre(const Row& row, std::size_t first) {
  return {std::stoi(row.at(first)) + std::stoi(row.at(first + 2)) / 2,
          std::stoi(row.at(first + 1)) + std::stoi(row.at(first + 3)) / 2};
}

// ngircd's own channel of server messages is listed too, with no users.
const std::vector<std::string> kByUsersDown = {"#alpha 3 Alpha talk", "#beta 2 bold and red news",
                                               "#gamma 1 gamma rays", "&SERVER 0 Server Messages"};

class ChannelList : public ::testing::Test {
 protected:
  ChannelList() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  void SetUp() override {
    bob_ = std::make_unique<OtherUser>(server_.port(), "bob");
    carol_ = std::make_unique<OtherUser>(server_.port(), "carol");
    dave_ = std::make_unique<OtherUser>(server_.port(), "dave");
    for (OtherUser* user : {bob_.get(), carol_.get(), dave_.get()})
      ASSERT_TRUE(user->wait_for("welcome")) << user->events() << server_.log();
    make_channel("#alpha", "Alpha talk");
    // The formatting codes of a topic are not shown as they are.
    make_channel("#beta", "\x02" "bold\x02 and \x03" "04red\x03 news");
    make_channel("#gamma", "gamma rays");
    join(*carol_, "carol", "#alpha");
    join(*carol_, "carol", "#beta");
    join(*dave_, "dave", "#alpha");

    folder_.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"}}));
    program_ = std::make_unique<RunningProgram>(folder_, std::vector<std::string>{"work.ini"}, "xcb");
    keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
    ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("connected") == "1"; }, "connected"));
  }

  void join(OtherUser& user, const std::string& nick, const std::string& channel) {
    ASSERT_TRUE(user.command("join " + channel));
    ASSERT_TRUE(user.wait_for("join\t" + nick + "\t" + channel)) << user.events();
  }

  void make_channel(const std::string& channel, const std::string& topic) {
    join(*bob_, "bob", channel);
    ASSERT_TRUE(bob_->command("topic " + channel + " " + topic));
  }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    return dump_shows(*program_, last_, condition, what);
  }

  void type_in_input_line(const std::string& text) {
    const auto input = last_->centre_on_screen("input");
    ASSERT_TRUE(input) << last_->text;
    keyboard_->tap((*input)[0], (*input)[1]);
    keyboard_->type(text);
    keyboard_->press_return();
  }

  void tap_column(const std::string& title) {
    const auto header = column(*last_, title);
    ASSERT_TRUE(header) << last_->text;
    const auto [x, y] = centre(*header, 1);
    keyboard_->tap(x, y);
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  NgircdServer server_;
  std::unique_ptr<OtherUser> bob_;
  std::unique_ptr<OtherUser> carol_;
  std::unique_ptr<OtherUser> dave_;
  ProgramFolder folder_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<XdotoolKeyboard> keyboard_;
  std::optional<WindowDump> last_;
};

TEST_F(ChannelList, ListsSortsFiltersJoinsAndListsAgain) {
  type_in_input_line("/list");
  ASSERT_TRUE(shows([](const WindowDump& d) { return listed(d) == kByUsersDown; },
                    "the channels by users, most first"));
  EXPECT_TRUE(label_says(*last_, "4 channels")) << last_->text;
  EXPECT_EQ(last_->value("dialog"), "Channel List");
  EXPECT_EQ(column(*last_, "Users")->at(5), "down");
  // Nothing of the list lands in ".status".
  for (const std::string& line : last_->lines_of(".status"))
    EXPECT_EQ(line.find("Alpha talk"), std::string::npos) << line;

  // A first tap on a header sorts the way the column reads, a second one the other way.
  tap_column("Channel");
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return listed(d) == std::vector<std::string>{"#alpha 3 Alpha talk", "#beta 2 bold and red news",
                                                 "#gamma 1 gamma rays", "&SERVER 0 Server Messages"} &&
           column(d, "Channel")->at(5) == "up";
  }, "the channels by name"));
  tap_column("Users");
  ASSERT_TRUE(shows([](const WindowDump& d) { return column(d, "Users")->at(5) == "down"; }, "by users again"));
  EXPECT_EQ(listed(*last_), kByUsersDown);
  // Apart by more than a double click's time, or the second tap would be taken for one.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  tap_column("Users");
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return listed(d) == std::vector<std::string>(kByUsersDown.rbegin(), kByUsersDown.rend());
  }, "the channels by users, fewest first"));
  EXPECT_EQ(column(*last_, "Users")->at(5), "up");

  // The filter narrows by topic and by channel name as it is typed.
  const auto filter = rows_with(*last_, "dialogfield");
  ASSERT_EQ(filter.size(), 1u) << last_->text;
  const auto [filter_x, filter_y] = centre(filter[0], 1);
  keyboard_->tap(filter_x, filter_y);
  keyboard_->type("RAY");
  ASSERT_TRUE(shows([](const WindowDump& d) { return listed(d) == std::vector<std::string>{"#gamma 1 gamma rays"}; },
                    "only the topic with rays"));
  EXPECT_TRUE(label_says(*last_, "1 of 4 channels")) << last_->text;
  keyboard_->press("ctrl+a");
  keyboard_->type("#be");
  ASSERT_TRUE(shows([](const WindowDump& d) { return listed(d) == std::vector<std::string>{"#beta 2 bold and red news"}; },
                    "only #beta"));

  // A double tap on the row joins its channel; the tab opens selected once the server says so.
  const std::size_t before = bob_->seen();
  const auto row = rows_with(*last_, "listrow");
  const auto [row_x, row_y] = centre(row.at(0), 2);
  keyboard_->double_tap(row_x, row_y);
  EXPECT_TRUE(bob_->wait_for("join\tme\t#beta", std::chrono::seconds(10), before)) << bob_->events();
  ASSERT_TRUE(shows([](const WindowDump& d) { return tab_selected(d, "#beta"); }, "#beta selected"));

  // A second /list while the window is open lists again: a channel made since shows.
  make_channel("#delta", "new here");
  type_in_input_line("/list");
  ASSERT_TRUE(shows([](const WindowDump& d) { return label_says(d, "1 of 5 channels"); },
                    "five channels, the filter still on"));
  keyboard_->tap(filter_x, filter_y);
  keyboard_->press("ctrl+a");
  keyboard_->press("BackSpace");
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return listed(d) == std::vector<std::string>{"&SERVER 0 Server Messages", "#delta 1 new here", "#gamma 1 gamma rays",
                                                 "#alpha 3 Alpha talk", "#beta 3 bold and red news"};
  }, "the five channels, fewest users first"));

  // Return joins the row the filter has narrowed the list to.
  const std::size_t before_delta = bob_->seen();
  keyboard_->type("delt");
  ASSERT_TRUE(shows([](const WindowDump& d) { return listed(d) == std::vector<std::string>{"#delta 1 new here"}; },
                    "only #delta"));
  keyboard_->press_return();
  EXPECT_TRUE(bob_->wait_for("join\tme\t#delta", std::chrono::seconds(10), before_delta)) << bob_->events();
  EXPECT_TRUE(shows([](const WindowDump& d) { return tab_selected(d, "#delta"); }, "#delta selected"));
}

}  // namespace
}  // namespace tarnwick::test
