// Mentions in the real program on a private X display (Xvfb), with bob on ngircd: which of bob's
// lines raise the alert (a bubble caught by a notification service of the test's own on a private
// session bus), what the bubble says, and how the window marks the line and its tab (read back
// through the window dump).
#include "fake_notification_server.h"
#include "ngircd_server.h"
#include "other_user.h"
#include "platform/readable_colour.h"
#include "program_runner.h"
#include "scripted_server.h"
#include "server_time_text.h"
#include "session_bus_main.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace tarnwick::test {
namespace {

using Row = std::vector<std::string>;

bool ends_with(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string tab_index(const WindowDump& dump, const std::string& name) {
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[3] == name) return row[1];
  return {};
}

bool has_line(const WindowDump& dump, const std::string& tab, const std::string& ending) {
  const auto lines = dump.lines_of(tab);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return ends_with(line, ending); });
}

bool has_nick(const WindowDump& dump, const std::string& tab, const std::string& nick) {
  const auto nicks = dump.nicks_of(tab);
  return std::find(nicks.begin(), nicks.end(), nick) != nicks.end();
}

// The rows with key of the tab named tab: "linemark" (index, colour, background, text) or
// "tabmark" (index, kind, colour, background).
std::vector<Row> rows_of(const WindowDump& dump, const std::string& key, const std::string& tab) {
  const std::string index = tab_index(dump, tab);
  std::vector<Row> found;
  for (const auto& row : dump.rows)
    if (row.size() >= 5 && row[0] == key && row[1] == index) found.push_back(row);
  return found;
}

std::optional<Row> marked_line(const WindowDump& dump, const std::string& tab,
                               const std::string& ending) {
  for (const Row& row : rows_of(dump, "linemark", tab))
    if (ends_with(row[4], ending)) return row;
  return std::nullopt;
}

// "#rrggbb" as 0x00BBGGRR.
Colour colour_of(const std::string& hex) {
  const unsigned long rgb = std::stoul(hex.substr(1), nullptr, 16);
  return static_cast<Colour>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

double contrast_of(const Row& row, std::size_t colour, std::size_t background) {
  return contrast_ratio(colour_of(row.at(colour)), colour_of(row.at(background)));
}

class Mentions : public ::testing::Test {
 protected:
  Mentions() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  // bob in #c; the program (nick "me") joins #c on start-up, its window on the display but not
  // the active one (nothing on the display has given it the focus).
  void start(const std::map<std::string, std::string>& keys) {
    ASSERT_TRUE(notifications_.registered());
    bob_ = std::make_unique<OtherUser>(server_.port(), "bob");
    ASSERT_TRUE(bob_->wait_for("welcome")) << bob_->events() << server_.log();
    ASSERT_TRUE(bob_->command("join #c"));
    ASSERT_TRUE(bob_->wait_for("join\tbob\t#c")) << bob_->events();
    std::map<std::string, std::string> values{{"connection/connect_on_startup", "1"},
                                              {"autojoin/channels", "#c"}};
    values.insert(keys.begin(), keys.end());
    folder_ = std::make_unique<ProgramFolder>();
    folder_->write("work.ini", profile_text(server_.port_text(), values));
    program_ = std::make_unique<RunningProgram>(*folder_, std::vector<std::string>{"work.ini"}, "xcb");
    ASSERT_TRUE(bob_->wait_for("join\tme\t#c")) << bob_->events();
    ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#c", "@bob") && has_nick(d, "#c", "me"); },
                      "#c with @bob and me"));
    ASSERT_EQ(last_->value("focus"), "-") << "the window is active:\n" << last_->text;
  }

  // The program alone on a server of the test's own (no bob), joining channels on start-up.
  void start_on(const std::string& port, const std::string& channels) {
    ASSERT_TRUE(notifications_.registered());
    folder_ = std::make_unique<ProgramFolder>();
    folder_->write("work.ini", profile_text(port, {{"connection/connect_on_startup", "1"},
                                                   {"autojoin/channels", channels}}));
    program_ = std::make_unique<RunningProgram>(*folder_, std::vector<std::string>{"work.ini"}, "xcb");
  }

  // Waits, serving the notification service, until the dump satisfies condition.
  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      last_ = program_->dump();
      if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"));
  }

  void tap_tab(const std::string& name) {
    if (!keyboard_) keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
    const auto tab = last_->tab_centre_on_screen(name);
    if (!tab) {
      ADD_FAILURE() << "no tab " << name << ":\n" << last_->text;
      return;
    }
    keyboard_->tap((*tab)[0], (*tab)[1]);
  }

  // Waits until the service has taken count bubbles.
  bool bubbles(std::size_t count) {
    return QTest::qWaitFor([&] { return notifications_.calls().size() >= count; }, 10000);
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  NgircdServer server_;
  FakeNotificationServer notifications_{QString::fromStdString(test_session_bus_address())};
  std::unique_ptr<OtherUser> bob_;
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<XdotoolKeyboard> keyboard_;
  std::optional<WindowDump> last_;
};

TEST_F(Mentions, OnlyTheNickAsAWordAlertsAndTheLineAndTabAreMarked) {
  start({});
  ASSERT_TRUE(bob_->command("say #c welcome home"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "bob: welcome home"); }, "welcome home"));
  ASSERT_TRUE(bob_->command("say #c channel line without the name"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "bob: channel line without the name"); },
                    "the line without the name"));
  const auto news = rows_of(*last_, "tabmark", "#c");
  ASSERT_EQ(news.size(), 1u) << last_->text;
  EXPECT_EQ(news[0][2], "news");

  ASSERT_TRUE(bob_->command("say #c me: hi"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "bob: me: hi"); }, "me: hi"));
  ASSERT_TRUE(bubbles(1));
  // Only the line that names the user: had the others alerted, theirs would have come first.
  QTest::qWait(300);
  ASSERT_EQ(notifications_.calls().size(), 1u);
  EXPECT_EQ(notifications_.calls()[0].summary, "bob in #c");
  EXPECT_EQ(notifications_.calls()[0].body, "");

  ASSERT_TRUE(shows([](const WindowDump& d) { return marked_line(d, "#c", "bob: me: hi").has_value(); },
                    "the mention marked"));
  const Row mention = *marked_line(*last_, "#c", "bob: me: hi");
  EXPECT_GE(contrast_of(mention, 2, 3), kReadableRatio) << last_->text;
  EXPECT_FALSE(marked_line(*last_, "#c", "bob: welcome home")) << last_->text;
  EXPECT_FALSE(marked_line(*last_, "#c", "bob: channel line without the name")) << last_->text;
  const auto marks = rows_of(*last_, "tabmark", "#c");
  ASSERT_EQ(marks.size(), 1u) << last_->text;
  EXPECT_EQ(marks[0][2], "mention");
  EXPECT_GE(contrast_of(marks[0], 3, 4), kReadableRatio) << last_->text;
  EXPECT_NE(marks[0][3], news[0][3]) << "a mention looks like any news";

  // A private message always alerts, saying only who.
  ASSERT_TRUE(bob_->command("say me psst"));
  ASSERT_TRUE(bubbles(2));
  EXPECT_EQ(notifications_.calls()[1].summary, "bob (private)");
  EXPECT_EQ(notifications_.calls()[1].body, "");
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "bob", "bob: psst"); }, "the private line"));
  const auto private_marks = rows_of(*last_, "tabmark", "bob");
  ASSERT_EQ(private_marks.size(), 1u) << last_->text;
  EXPECT_EQ(private_marks[0][2], "mention");

  // Tapping the tab shows it and takes its mark away; the line stays marked, and the answer typed
  // there reaches bob.
  tap_tab("#c");
  ASSERT_TRUE(shows([](const WindowDump& d) { return rows_of(d, "tabmark", "#c").empty(); }, "#c unmarked"));
  EXPECT_TRUE(marked_line(*last_, "#c", "bob: me: hi")) << last_->text;
  EXPECT_EQ(rows_of(*last_, "tabmark", "bob").size(), 1u) << last_->text;
  const std::size_t before = bob_->seen();
  const auto input = last_->centre_on_screen("input");
  ASSERT_TRUE(input);
  keyboard_->tap((*input)[0], (*input)[1]);
  keyboard_->type("bob: hello");
  keyboard_->press_return();
  EXPECT_TRUE(bob_->wait_for("pubmsg\tme\t#c\tbob: hello", std::chrono::seconds(10), before)) << bob_->events();
}

TEST_F(Mentions, BubbleTextShowsTheMessageEscapedAndHighlightWordsAlert) {
  start({{"miscellaneous/bubble_text", "1"}, {"client/highlight", "deploy, build"}});
  ASSERT_TRUE(bob_->command("say #c rebuilding <b>now</b>"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "bob: rebuilding <b>now</b>"); },
                    "the line without a highlight word"));
  ASSERT_TRUE(bob_->command("say #c the build & \"deploy\" <i>broke</i>"));
  ASSERT_TRUE(bubbles(1));
  QTest::qWait(300);
  ASSERT_EQ(notifications_.calls().size(), 1u);
  EXPECT_EQ(notifications_.calls()[0].summary, "bob in #c");
  EXPECT_EQ(notifications_.calls()[0].body,
            "the build &amp; &quot;deploy&quot; &lt;i&gt;broke&lt;/i&gt;");
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return marked_line(d, "#c", "bob: the build & \"deploy\" <i>broke</i>").has_value();
  }, "the highlight marked"));
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

bool has_stamped_line(const WindowDump& dump, const std::string& tab, const std::string& line) {
  const auto lines = dump.lines_of(tab);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A bouncer or server that replays what was said while the user was away: the lines show with
// the time they were said, and none of them alerts or marks a tab, though they name the user and
// one is private; the first live mention after them does both.
TEST_F(Mentions, ReplayedHistoryShowsItsOwnStampsAndRaisesNothing) {
  ScriptedServer replaying;
  replaying.add_script({{"USER", {":srv CAP * LS :server-time batch echo-message"}},
                        {"CAP REQ :server-time batch", {":srv CAP me ACK :server-time batch"}},
                        {"CAP END", {":srv 001 me :Welcome"}},
                        {"JOIN", {":me!u@h JOIN :#c", ":me!u@h JOIN :#d"}}});
  start_on(replaying.port_text(), "#c,#d");
  ASSERT_TRUE(shows([](const WindowDump& d) { return !tab_index(d, "#c").empty() && !tab_index(d, "#d").empty(); },
                    "#c and #d"));
  const ServerTimeText said = server_time_text(std::chrono::system_clock::now() - std::chrono::hours(1));
  for (const std::string& line : std::vector<std::string>{
           ":srv BATCH +r1 chathistory #c", "@batch=r1;time=" + said.tag + " :bob!u@h PRIVMSG #c :me: are you there",
        ":srv BATCH -r1", ":srv BATCH +r2 chathistory #d",
        "@batch=r2;time=" + said.tag + " :bob!u@h PRIVMSG #d :me: and here", ":srv BATCH -r2",
        "@time=" + said.tag + " :carol!u@h PRIVMSG me :psst, before you came"})
    ASSERT_TRUE(replaying.send_line(line));
  ASSERT_TRUE(shows(
      [&](const WindowDump& d) {
        return has_stamped_line(d, "#c", said.stamp + "bob: me: are you there") &&
               has_stamped_line(d, "#d", said.stamp + "bob: me: and here") &&
               has_stamped_line(d, "carol", said.stamp + "carol: psst, before you came");
      },
      "the replayed lines with the stamp " + said.stamp));
  for (const char* tab : {"#c", "#d", "carol"})
    EXPECT_TRUE(rows_of(*last_, "tabmark", tab).empty()) << tab << " marked:\n" << last_->text;
  // A replayed line that names the user still reads as a mention.
  EXPECT_TRUE(marked_line(*last_, "#c", "bob: me: are you there")) << last_->text;

  ASSERT_TRUE(replaying.send_line(":bob!u@h PRIVMSG #d :me: now then"));
  ASSERT_TRUE(bubbles(1));
  QTest::qWait(300);
  // Had a replayed line alerted, its bubble would have come first.
  ASSERT_EQ(notifications_.calls().size(), 1u);
  EXPECT_EQ(notifications_.calls()[0].summary, "bob in #d");
}

}  // namespace
}  // namespace tarnwick::test
