// The real program against a real IRC server (ngircd) and another user on a client we did not
// write (Debian's python3-irc): connect on start-up, perform, the delayed join, what the other
// user does showing in the right tabs, and lines typed on a private X display (Xvfb, xdotool)
// reaching the other user.
#include "loopback.h"
#include "ngircd_server.h"
#include "scripted_server.h"
#include "test_certificates.h"
#include "other_user.h"
#include "program_runner.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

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
    display_.export_to_programs(XCB_ASAN_SUPPRESSIONS);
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
    return has_line(d, "#chan", "nickchange alice -> alicia") && has_nick(d, "#chan", "@alicia") &&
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

std::string selected_tab(const WindowDump& dump) {
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[2] == "1") return row[3];
  return {};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool status_says(const WindowDump& dump, const std::string& part) {
  const auto lines = dump.lines_of(".status");
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return contains(line, part); });
}

std::string input_text(const WindowDump& dump) {
  const auto row = row_of(dump, "input");
  return row.size() >= 6 ? row[5] : std::string();
}

// The program's window on the private display: what taps, right-clicks and keys do to the focus,
// the tabs and what reaches the other user.
class OnTheDisplay : public EndToEnd {
 protected:
  // alice in #a and #b; the program (nick "me") in both when connect_on_startup, else offline.
  // values: further profile keys ("section/key").
  void start(bool connect_on_startup, std::map<std::string, std::string> values = {}) {
    alice_ = std::make_unique<OtherUser>(server_.port(), "alice");
    ASSERT_TRUE(alice_->wait_for("welcome")) << alice_->events() << server_.log();
    for (const char* channel : {"#a", "#b"}) {
      ASSERT_TRUE(alice_->command(std::string("join ") + channel));
      ASSERT_TRUE(alice_->wait_for(std::string("join\talice\t") + channel)) << alice_->events();
    }
    folder_ = std::make_unique<ProgramFolder>();
    values.emplace("connection/connect_on_startup", connect_on_startup ? "1" : "0");
    values.emplace("autojoin/channels", "#a,#b");
    folder_->write("work.ini", profile_text(server_.port_text(), values));
    program_ = std::make_unique<RunningProgram>(*folder_, std::vector<std::string>{"work.ini"}, "xcb");
    keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
    if (connect_on_startup) {
      ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#a", "me") && has_nick(d, "#b", "me"); },
                        "#a and #b joined"));
    } else {
      ASSERT_TRUE(shows([](const WindowDump& d) { return d.rect("input").has_value(); }, "the window"));
    }
  }

  // The program on the display for folder_'s work.ini, with environment added to ours.
  void launch(std::vector<std::string> environment = {}) {
    const ProgramLaunch launch{folder_->program(), {"work.ini"}, {}, std::move(environment), folder_->path()};
    program_ = std::make_unique<RunningProgram>(launch, "xcb");
    keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
  }
  // An ngircd on a TLS port that shows the certificate of files.
  static std::unique_ptr<NgircdServer> tls_server_showing(const CertificateFiles& files) {
    NgircdOptions options;
    options.tls_certificate = files.certificate;
    options.tls_key = files.key;
    return std::make_unique<NgircdServer>(options);
  }

  void tap(const std::string& key) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return d.rect(key).has_value(); }, key));
    const auto [x, y] = centre_on_screen(*last_, row_of(*last_, key), 1);
    keyboard_->tap(x, y);
  }
  void tap_soft_key(const std::string& text) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return has_key(d, text); }, "the key " + text));
    for (const auto& row : last_->rows) {
      if (row.size() >= 6 && row[0] == "key" && row[5] == text) {
        const auto [x, y] = centre_on_screen(*last_, row, 1);
        keyboard_->tap(x, y);
      }
    }
  }
  static bool has_key(const WindowDump& d, const std::string& text) {
    return std::any_of(d.rows.begin(), d.rows.end(), [&](const auto& r) {
      return r.size() >= 6 && r[0] == "key" && r[5] == text;
    });
  }
  // Taps (or right-clicks) the tab named name.
  void on_tab(const std::string& name, bool right) {
    ASSERT_TRUE(shows([&](const WindowDump& d) { return !tab_index(d, name).empty(); }, name));
    const auto [x, y] = centre_on_screen(*last_, row_of(*last_, "tabrect", tab_index(*last_, name)), 2);
    if (right) {
      keyboard_->right_click(x, y);
    } else {
      keyboard_->tap(x, y);
      ASSERT_TRUE(shows([&](const WindowDump& d) { return selected_tab(d) == name; }, name + " selected"));
    }
  }
  // Types text and Enter: alice sees it in #a, and since event before exactly one PART, of #b.
  void said_in_a_after_parting_b(const std::string& text, std::size_t before) {
    keyboard_->type(text);
    keyboard_->press_return();
    const auto said = alice_->wait_for("pubmsg\tme\t#a\t" + text, std::chrono::seconds(10), before);
    ASSERT_TRUE(said) << alice_->events();
    EXPECT_EQ(count("part\tme\t#b", before, *said), 1u) << alice_->events();
    EXPECT_EQ(count("part\tme\t#a", before, *said), 0u) << alice_->events();
  }
  // The texts of the open popup menu's entries, top to bottom.
  static std::vector<std::string> menu_entries(const WindowDump& d) {
    std::vector<std::string> texts;
    for (const auto& row : d.rows)
      if (row.size() >= 7 && row[0] == "menuitem") texts.push_back(row[6]);
    return texts;
  }
  // Taps the entry text of the open popup menu, once it shows.
  void choose(const std::string& text) {
    const auto entry = [&](const WindowDump& d) -> std::vector<std::string> {
      for (const auto& row : d.rows)
        if (row.size() >= 7 && row[0] == "menuitem" && row[6] == text && row[5] == "1") return row;
      return {};
    };
    ASSERT_TRUE(shows([&](const WindowDump& d) { return !entry(d).empty(); }, "the menu entry " + text));
    const auto row = entry(*last_);
    keyboard_->tap(std::stoi(row[1]) + std::stoi(row[3]) / 2, std::stoi(row[2]) + std::stoi(row[4]) / 2);
  }
  // What another program on the display reads from the clipboard.
  static std::string clipboard_text() {
    FILE* reader = ::popen(CLIPBOARD_READER " -platform xcb", "r");
    if (reader == nullptr) return "(no clipboard reader)";
    std::string hex;
    for (int c; (c = std::fgetc(reader)) != EOF && c != '\n';) hex += static_cast<char>(c);
    ::pclose(reader);
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
  }
  // The fields after key of the open dialogs' rows with that key ("dialoglabel", "dialogedit").
  static std::vector<std::string> dialog_fields(const WindowDump& d, const std::string& key) {
    std::vector<std::string> fields;
    for (const auto& row : d.rows)
      if (row.size() >= 2 && row[0] == key) fields.push_back(row[1]);
    return fields;
  }
  static bool dialog_open(const WindowDump& d, const std::string& title) {
    return std::any_of(d.rows.begin(), d.rows.end(), [&](const auto& r) {
      return r.size() >= 2 && r[0] == "dialog" && r[1] == title;
    });
  }
  // How many of alice's events from index from on, before index to, are exactly event.
  std::size_t count(const std::string& event, std::size_t from, std::size_t to) const {
    std::size_t found = 0;
    for (std::size_t at = from; at < to; ++at) {
      const auto next = alice_->wait_for(event, std::chrono::milliseconds(0), at);
      if (!next || *next >= to) break;
      ++found;
      at = *next;
    }
    return found;
  }
};

// A click on "x" or Send used to leave the focus on the button: the next typed blank pressed it
// again (a second PART, then the ".status" question), and the word after Send was lost.
TEST_F(OnTheDisplay, TypingAfterTheCloseAndSendButtonsLandsInTheInputLine) {
  start(true);
  on_tab("#b", false);
  const std::size_t before = alice_->seen();
  tap("close");
  said_in_a_after_parting_b("ok I am back", before);
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.tab_names() == std::vector<std::string>{".status", "#a"}; },
                    "#b closed, #a selected"));
  EXPECT_EQ(selected_tab(*last_), "#a");

  keyboard_->type("first");
  tap("send");
  ASSERT_TRUE(alice_->wait_for("pubmsg\tme\t#a\tfirst", std::chrono::seconds(10), before)) << alice_->events();
  keyboard_->type("second word");
  keyboard_->press_return();
  EXPECT_TRUE(alice_->wait_for("pubmsg\tme\t#a\tsecond word", std::chrono::seconds(10), before)) << alice_->events();
  EXPECT_EQ(count("part\tme\t#a", before, alice_->seen()), 0u) << alice_->events();
}

// Connect and Disconnect hid the focused soft key; the focus then fell to the input line, which
// selected its whole draft, and the next key replaced it.
TEST_F(OnTheDisplay, ConnectAndDisconnectKeepTheDraft) {
  start(false);
  tap("input");
  keyboard_->type("PRIVMSG alice :draft");
  tap_soft_key("Connect");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("connected") == "1" && has_nick(d, "#a", "me"); },
                    "connected and in #a"));
  keyboard_->type(" kept");
  keyboard_->press_return();
  EXPECT_TRUE(alice_->wait_for("privmsg\tme\tdraft kept")) << alice_->events();

  keyboard_->type("PRIVMSG alice :again");
  tap_soft_key("Disconnect");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("connected") == "0"; }, "offline"));
  tap_soft_key("Connect");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("connected") == "1"; }, "online again"));
  keyboard_->type(" and again");
  keyboard_->press_return();
  EXPECT_TRUE(alice_->wait_for("privmsg\tme\tagain and again")) << alice_->events();
}

// A right-click closed the tab at once (a slip of the pen left a channel): it opens the menu of
// the tab under the pointer, whose entries act on that tab whichever is selected.
TEST_F(OnTheDisplay, RightClickOpensTheMenuOfTheTabUnderThePointer) {
  start(true);
  ASSERT_TRUE(alice_->command("say #a line in a"));
  ASSERT_TRUE(alice_->command("say #b line in b"));
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return has_line(d, "#a", "alice: line in a") && has_line(d, "#b", "alice: line in b");
  }, "alice's lines in #a and #b"));
  on_tab("#a", false);
  const std::size_t before = alice_->seen();

  on_tab("#b", true);
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return menu_entries(d) == std::vector<std::string>{"Close", "Clear", "Copy Name"};
  }, "the menu of #b"));
  choose("Copy Name");
  EXPECT_EQ(clipboard_text(), "#b");

  on_tab("#b", true);
  choose("Clear");
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return menu_entries(d).empty() && d.lines_of("#b").empty() && !d.lines_of("#a").empty() &&
           selected_tab(d) == "#a";
  }, "#b emptied, #a untouched and still selected"));
  EXPECT_EQ(count("part\tme\t#b", before, alice_->seen()), 0u) << alice_->events();

  // Beside the tabs: no menu, and nothing closes.
  const auto bar = last_->rect("tabbar");
  ASSERT_TRUE(bar.has_value());
  const auto window = last_->rect("window");
  keyboard_->right_click((*window)[0] + (*bar)[0] + (*bar)[2] - 3, (*window)[1] + (*bar)[1] + (*bar)[3] / 2);

  on_tab("#b", true);
  choose("Close");
  ASSERT_TRUE(alice_->wait_for("part\tme\t#b", std::chrono::seconds(10), before)) << alice_->events();
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.tab_names() == std::vector<std::string>{".status", "#a"}; },
                    "only #b closed"));
  EXPECT_EQ(selected_tab(*last_), "#a");
  said_in_a_after_parting_b("still here", before);

  // A held pen opens the same menu; Escape closes it and nothing is sent.
  const auto [a_x, a_y] = centre_on_screen(*last_, row_of(*last_, "tabrect", tab_index(*last_, "#a")), 2);
  keyboard_->hold(a_x, a_y, std::chrono::milliseconds(900));
  ASSERT_TRUE(shows([](const WindowDump& d) { return !menu_entries(d).empty(); }, "the menu of #a after a hold"));
  EXPECT_EQ(menu_entries(*last_), (std::vector<std::string>{"Close", "Clear", "Copy Name"}));
  keyboard_->press("Escape");
  ASSERT_TRUE(shows([](const WindowDump& d) { return menu_entries(d).empty(); }, "the menu closed"));

  // ".status": Disconnect and Clear, never Close.
  on_tab(".status", true);
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return menu_entries(d) == std::vector<std::string>{"Disconnect", "Clear"};
  }, "the menu of .status"));
  choose("Clear");
  EXPECT_TRUE(shows([](const WindowDump& d) { return d.lines_of(".status").empty() && !d.lines_of("#a").empty(); },
                    ".status emptied"));
  const std::size_t before_quit = alice_->seen();
  on_tab(".status", true);
  choose("Disconnect");
  EXPECT_TRUE(alice_->wait_for("quit\tme\t\"gone fishing\"", std::chrono::seconds(10), before_quit))
      << alice_->events();
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return d.value("connected") == "0" && d.tab_names() == std::vector<std::string>{".status", "#a"};
  }, "offline with every tab kept"));
}

// A channel the user joined opened unselected, often out of sight; and Kick kicked at once with
// the profile's message. The channel asked for comes to the front when the server confirms it
// (the autojoin's stay behind), and Kick asks for the reason, offering the profile's message.
TEST_F(OnTheDisplay, AskedJoinsAreSelectedAndKickAsksForTheReason) {
  start(true, {{"messages/kick", "behave"}});
  EXPECT_EQ(selected_tab(*last_), ".status") << "the autojoin's channels open behind";

  tap("input");
  keyboard_->type("/join #three");
  keyboard_->press_return();
  ASSERT_TRUE(shows([](const WindowDump& d) { return selected_tab(d) == "#three" && has_nick(d, "#three", "@me"); },
                    "#three selected once joined"));

  tap_soft_key("Options");
  choose("Join Channel");
  ASSERT_TRUE(shows([](const WindowDump& d) {
    return dialog_open(d, "Join Channel") && dialog_fields(d, "dialoglabel") == std::vector<std::string>{"Channel:"} &&
           dialog_fields(d, "dialogedit") == std::vector<std::string>{"#"};
  }, "the Join Channel prompt"));
  keyboard_->type("four");
  keyboard_->press_return();
  ASSERT_TRUE(shows([](const WindowDump& d) { return selected_tab(d) == "#four"; }, "#four selected once joined"));

  ASSERT_TRUE(alice_->command("join #three"));
  on_tab("#three", false);
  // The shown nick list's entry of alice, where the pen would hold it.
  const auto entry_of_alice = [](const WindowDump& d) -> std::vector<std::string> {
    for (const auto& row : d.rows)
      if (row.size() >= 7 && row[0] == "nickrect" && row[6] == "alice") return row;
    return {};
  };
  ASSERT_TRUE(shows([&](const WindowDump& d) { return !entry_of_alice(d).empty(); },
                    "alice in the shown nick list of #three"));
  const auto alice_entry = [&] { return entry_of_alice(*last_); };
  const auto window = last_->rect("window");
  const auto open_kick_prompt = [&] {
    const auto row = alice_entry();
    ASSERT_FALSE(row.empty()) << last_->text;
    keyboard_->right_click((*window)[0] + std::stoi(row[2]) + std::stoi(row[4]) / 2,
                           (*window)[1] + std::stoi(row[3]) + std::stoi(row[5]) / 2);
    choose("Kick");
    ASSERT_TRUE(shows([](const WindowDump& d) {
      return dialog_open(d, "Kick") && dialog_fields(d, "dialoglabel") == std::vector<std::string>{"Reason:"} &&
             dialog_fields(d, "dialogedit") == std::vector<std::string>{"behave"};
    }, "the Kick prompt with the profile's kick message"));
  };

  // Cancel sends nothing: alice is still there when a line said after it reaches her.
  const std::size_t before = alice_->seen();
  open_kick_prompt();
  keyboard_->press("Escape");
  ASSERT_TRUE(shows([](const WindowDump& d) { return !dialog_open(d, "Kick") && selected_tab(d) == "#three"; },
                    "the prompt gone"));
  keyboard_->type("after cancel");
  ASSERT_TRUE(shows([](const WindowDump& d) { return input_text(d) == "after cancel"; }, "typing back in the input line"));
  keyboard_->press_return();
  const auto said = alice_->wait_for("pubmsg\tme\t#three\tafter cancel", std::chrono::seconds(10), before);
  ASSERT_TRUE(said) << alice_->events();

  open_kick_prompt();
  keyboard_->press("ctrl+a");
  keyboard_->type("enough said");
  keyboard_->press_return();
  EXPECT_TRUE(alice_->wait_for("kick\tme\t#three\talice\tenough said", std::chrono::seconds(10), before))
      << alice_->events();
  EXPECT_EQ(count("kick\tme\t#three\talice\tbehave", before, alice_->seen()), 0u) << alice_->events();
  EXPECT_TRUE(shows([](const WindowDump& d) { return !has_nick(d, "#three", "alice"); }, "alice gone from #three"));
}

// Ctrl+A, the README's key for the preferences, never worked: the input line always has the focus
// and takes it as select-all. Ctrl+, opens them from there, and Ctrl+A stays select-all.
TEST_F(OnTheDisplay, CtrlCommaOpensThePreferencesAndHelpListsTheKeys) {
  start(false);
  tap("input");
  keyboard_->type("draft");
  keyboard_->press("ctrl+a");
  keyboard_->type("x");
  ASSERT_TRUE(shows([](const WindowDump& d) { return input_text(d) == "x"; }, "the draft replaced after select-all"));
  EXPECT_TRUE(dialog_fields(*last_, "dialog").empty()) << "Ctrl+A opened something: " << last_->text;

  // The preferences form names its profile in its first field.
  const auto preferences_open = [](const WindowDump& d) {
    const auto fields = dialog_fields(d, "dialogedit");
    return std::find(fields.begin(), fields.end(), "work.ini") != fields.end();
  };
  keyboard_->press("ctrl+comma");
  ASSERT_TRUE(shows(preferences_open, "the preferences of work.ini"));
  keyboard_->press("Escape");
  ASSERT_TRUE(shows([&](const WindowDump& d) { return !preferences_open(d) && input_text(d) == "x"; },
                    "the preferences closed, the line kept"));

  tap_soft_key("Options");
  choose("Help");
  ASSERT_TRUE(shows([](const WindowDump& d) { return dialog_open(d, "Help"); }, "the help"));
  const auto texts = dialog_fields(*last_, "dialogtext");
  ASSERT_EQ(texts.size(), 1u) << last_->text;
  for (const char* key : {"Ctrl+,: Preferences", "Ctrl+A: select the whole input line", "Up / Down",
                          "Tab / Shift+Tab", "Page Up / Page Down", "Ctrl+End", "Alt+1", "/join #CHANNEL",
                          "highlight=word,word"})
    EXPECT_TRUE(contains(texts[0], key)) << key << " in " << texts[0];
  keyboard_->press("Escape");
  EXPECT_TRUE(shows([](const WindowDump& d) { return !dialog_open(d, "Help"); }, "the help closed"));
}

// Tab keys work from the input line and send nothing; the draft goes where the last key led.
TEST_F(OnTheDisplay, KeysChangeTabsAndSendNothing) {
  start(true);
  on_tab(".status", false);
  tap("input");
  keyboard_->type("draft");
  const std::size_t before = alice_->seen();
  const std::pair<const char*, const char*> steps[] = {
      {"ctrl+Next", "#a"}, {"alt+3", "#b"}, {"ctrl+Prior", "#a"}, {"ctrl+Tab", "#b"},
      {"ctrl+shift+Tab", "#a"}, {"alt+1", ".status"}, {"ctrl+Prior", "#b"}, {"Prior", "#b"}};
  for (const auto& [keys, selected] : steps) {
    keyboard_->press(keys);
    EXPECT_TRUE(shows([&](const WindowDump& d) { return selected_tab(d) == selected; },
                      std::string(selected) + " after " + keys));
  }
  EXPECT_EQ(row_of(*last_, "input").back(), "draft") << last_->text;
  keyboard_->press_return();
  const auto said = alice_->wait_for("pubmsg\tme\t#b\tdraft", std::chrono::seconds(10), before);
  ASSERT_TRUE(said) << alice_->events();
  EXPECT_EQ(*said, before) << "nothing else reached alice first: " << alice_->events();
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A changed pinned certificate used to raise the first-use question as the connect failed, Yes
// on Enter: the keys typed next went to it, and their Return replaced the pin.
TEST_F(OnTheDisplay, ChangedCertificateWaitsWhileTheUserTypes) {
  TestCertificates certificates;
  const std::string pinned =
      TestCertificates::fingerprint(certificates.make("pinned", "IP:127.0.0.1", Signer::itself).certificate);
  const CertificateFiles shown = certificates.make("shown", "IP:127.0.0.1", Signer::itself);
  const auto tls_server = tls_server_showing(shown);
  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(tls_server->tls_port_text(),
                                          {{"server/tls", "1"}, {"server/tls_fingerprint", pinned}}));
  const std::filesystem::path profile = folder_->path() / "work.ini";
  const std::string pin_line = "tls_fingerprint=" + pinned + "\n";
  launch();

  tap("input");
  keyboard_->type("hello");
  tap_soft_key("Connect");
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, ".status", "FAILED TO CONNECT"); }, "the failure"));
  keyboard_->type(" world");
  keyboard_->press_return();
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return input_text(d) == "hello world" && d.value("focus") == "input_line" && !d.value("modal");
  }, "the draft kept in the focused input line, no box"));
  for (const char* caption : {"^Certificate CHANGED$", "^Untrusted certificate$"})
    EXPECT_TRUE(keyboard_->window_names(caption, true).empty()) << caption;
  EXPECT_TRUE(contains(file_text(profile), pin_line)) << file_text(profile);
  EXPECT_TRUE(status_says(*last_, "CHANGED")) << last_->text;
  EXPECT_TRUE(status_says(*last_, TestCertificates::fingerprint(shown.certificate))) << last_->text;

  tap_soft_key("Certificate");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("modal") == "Certificate CHANGED"; }, "the warning"));
  keyboard_->press_return();
  EXPECT_TRUE(shows([](const WindowDump& d) {
    return !d.value("modal") && has_key(d, "Connect") && d.value("connected") == "0" &&
           has_line(d, ".status", "TLS: the trusted certificate was kept; not connected.");
  }, "Return answered No"));
  EXPECT_TRUE(contains(file_text(profile), pin_line)) << file_text(profile);
  EXPECT_EQ(input_text(*last_), "hello world");

  // The next connect meets the change again; a signal while its warning is up ends the program.
  tap_soft_key("Connect");
  tap_soft_key("Certificate");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("modal") == "Certificate CHANGED"; }, "the warning again"));
  const auto signalled = std::chrono::steady_clock::now();
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->wait_exit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
  EXPECT_TRUE(contains(file_text(profile), pin_line)) << file_text(profile);
}

// The line that stands right before the last "FAILED TO CONNECT" of ".status", stamp left out.
std::string reason_before_failure(const WindowDump& dump) {
  const auto lines = dump.lines_of(".status");
  if (lines.size() < 2 || lines.back() != "FAILED TO CONNECT") return {};
  const std::string& line = lines[lines.size() - 2];
  const std::size_t stamp_end = line.rfind("] ", 11);
  return line.rfind('[', 0) == 0 && stamp_end != std::string::npos ? line.substr(stamp_end + 2) : line;
}

// A failed connect used to show only "FAILED TO CONNECT", its reason on the console.
TEST_F(OnTheDisplay, AFailedConnectSaysWhyInStatus) {
  const RefusingPort refusing;
  ScriptedServer plain;
  plain.add_script({{"", {":irc.example NOTICE * :*** Looking up your hostname..."}}});
  struct Row {
    std::map<std::string, std::string> values;
    std::string reason;
  };
  const std::string refused = std::to_string(refusing.port);
  const Row rows[] = {
      {{{"server/port", refused}}, "connection refused by 127.0.0.1:" + refused},
      // The .invalid domain never resolves (RFC 2606).
      {{{"server/host", "badhost.invalid"}}, "no such host badhost.invalid"},
      {{{"server/port", plain.port_text()}, {"server/tls", "1"}}, "TLS port? the server answered in plain text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    folder_ = std::make_unique<ProgramFolder>();
    folder_->write("work.ini", profile_text("6667", row.values));
    launch();
    tap_soft_key("Connect");
    EXPECT_TRUE(shows([&](const WindowDump& d) { return reason_before_failure(d) == row.reason; }, row.reason));
    program_->signal(SIGTERM);
    EXPECT_EQ(program_->wait_exit(), 0);
  }
}

// Yes to the first-use question used to store the certificate and leave the client offline
// until Connect was pressed again; Yes to the warning of a changed certificate connects as well.
TEST_F(OnTheDisplay, YesToTrustACertificateConnectsAtOnce) {
  TestCertificates certificates;
  const CertificateFiles self = certificates.make("selfsigned", "IP:127.0.0.1", Signer::itself);
  const std::string other =
      TestCertificates::fingerprint(certificates.make("other", "IP:127.0.0.1", Signer::itself).certificate);
  const auto tls_server = tls_server_showing(self);
  struct Row {
    std::string pinned;      // the profile's tls_fingerprint
    std::string caption;     // of the box whose Yes trusts the certificate
    std::string opened_by;   // the soft key that opens it, or empty when it comes by itself
  };
  const Row rows[] = {
      {"", "Untrusted certificate", ""},
      {other, "Certificate CHANGED", "Certificate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    folder_ = std::make_unique<ProgramFolder>();
    folder_->write("work.ini", profile_text(tls_server->tls_port_text(),
                                            {{"server/tls", "1"}, {"server/tls_fingerprint", row.pinned}}));
    launch();
    tap_soft_key("Connect");
    if (!row.opened_by.empty()) tap_soft_key(row.opened_by);
    ASSERT_TRUE(shows([&](const WindowDump& d) { return d.value("modal") == row.caption; }, row.caption));
    const auto yes = std::find_if(last_->rows.begin(), last_->rows.end(), [](const auto& r) {
      return r.size() >= 6 && r[0] == "boxbutton" && r[5] == "Yes";
    });
    ASSERT_NE(yes, last_->rows.end()) << last_->text;
    keyboard_->tap(std::stoi((*yes)[1]) + std::stoi((*yes)[3]) / 2, std::stoi((*yes)[2]) + std::stoi((*yes)[4]) / 2);
    EXPECT_TRUE(shows([](const WindowDump& d) {
      return d.value("connected") == "1" && has_key(d, "Disconnect") && has_line(d, ".status", "CONNECTED");
    }, "connected without Connect")) << tls_server->log();
    const std::string fingerprint = TestCertificates::fingerprint(self.certificate);
    EXPECT_TRUE(contains(file_text(folder_->path() / "work.ini"), "tls_fingerprint=" + fingerprint + "\n"));
    program_->signal(SIGTERM);
    EXPECT_EQ(program_->wait_exit(), 0);
  }
}

// A tapped link that no program could open used to do nothing, its reason on the console.
TEST_F(OnTheDisplay, ALinkThatCannotBeOpenedSaysWhyInItsTab) {
  ScriptedServer server;
  Script script = welcome_script("me");
  script.back().replies.push_back(":bob!b@h PRIVMSG me :see https://x.example/page now");
  server.add_script(script);
  folder_ = std::make_unique<ProgramFolder>();
  // No program on PATH: neither xdg-open nor a browser. A browser that gives up at once.
  const std::filesystem::path empty = folder_->path() / "empty";
  std::filesystem::create_directory(empty);
  const std::filesystem::path giving_up = folder_->path() / "fakebrowser";
  folder_->write("fakebrowser", "#!/bin/sh\nexit 3\n");
  std::filesystem::permissions(giving_up, std::filesystem::perms::owner_all);
  struct Row {
    std::string browser;
    std::string reason;
  };
  const Row rows[] = {
      {"", "no web browser is set up"},
      {giving_up.string(), "fakebrowser gave up (exit status 3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    folder_->write("work.ini", profile_text(server.port_text(), {{"connection/connect_on_startup", "1"}}));
    launch({"PATH=" + empty.string(), "BROWSER=" + row.browser, "DEFAULT_BROWSER="});
    on_tab("bob", false);
    const auto link_of_bob = [&](const WindowDump& d) { return row_of(d, "link", tab_index(d, "bob")); };
    ASSERT_TRUE(shows([&](const WindowDump& d) { return !link_of_bob(d).empty(); }, "the link"));
    const auto link = link_of_bob(*last_);
    EXPECT_EQ(link.at(6), "https://x.example/page");
    const auto [x, y] = centre_on_screen(*last_, link, 2);
    keyboard_->tap(x, y);
    const std::string told = "Could not open https://x.example/page: " + row.reason;
    EXPECT_TRUE(shows([&](const WindowDump& d) { return has_line(d, "bob", told); }, told));
    program_->signal(SIGTERM);
    EXPECT_EQ(program_->wait_exit(), 0);
  }
}

// Tab used to move the focus away from the input line, and Up did nothing. bob and bobby are in
// the channel, bobby spoke last: "bo" completes to bobby first and cycles; Up and Down walk the
// lines sent in the tab and back to the draft.
TEST_F(EndToEnd, TabCompletesNicksAndUpRecallsTheLinesSent) {
  OtherUser bob(server_.port(), "bob");
  OtherUser bobby(server_.port(), "bobby");
  for (OtherUser* user : {&bob, &bobby}) {
    ASSERT_TRUE(user->wait_for("welcome")) << user->events() << server_.log();
    ASSERT_TRUE(user->command("join #chan"));
  }
  ASSERT_TRUE(bob.wait_for("join\tbobby\t#chan")) << bob.events();
  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                                {"autojoin/channels", "#chan"}}));
  program_ = std::make_unique<RunningProgram>(*folder_, std::vector<std::string>{"work.ini"}, "xcb");
  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#chan", "@bob") && has_nick(d, "#chan", "bobby"); },
                    "bob and bobby in #chan"));
  ASSERT_TRUE(bob.command("say #chan hi all"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "bob: hi all"); }, "bob's line"));
  ASSERT_TRUE(bobby.command("say #chan me too"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#chan", "bobby: me too"); }, "bobby's line"));

  const std::size_t before = bob.seen();
  const auto [tab_x, tab_y] = centre_on_screen(*last_, row_of(*last_, "tabrect", tab_index(*last_, "#chan")), 2);
  keyboard_->tap(tab_x, tab_y);
  ASSERT_TRUE(shows([](const WindowDump& d) { return selected_tab(d) == "#chan"; }, "#chan selected"));
  const auto [input_x, input_y] = centre_on_screen(*last_, row_of(*last_, "input"), 1);
  keyboard_->tap(input_x, input_y);
  keyboard_->type("bo");
  const std::pair<const char*, const char*> presses[] = {
      {"Tab", "bobby: "}, {"Tab", "bob: "}, {"shift+Tab", "bobby: "}};
  for (const auto& [keys, line] : presses) {
    keyboard_->press(keys);
    EXPECT_TRUE(shows([&](const WindowDump& d) { return input_text(d) == line && d.value("focus") == "input_line"; },
                      std::string("\"") + line + "\" after " + keys + ", the focus kept"));
  }
  keyboard_->type("welcome");
  keyboard_->press_return();
  EXPECT_TRUE(bob.wait_for("pubmsg\tme\t#chan\tbobby: welcome", std::chrono::seconds(10), before)) << bob.events();

  // A command, and a nick in the middle of the line, complete as well; a word without a match
  // keeps the line and the focus.
  keyboard_->type("/ms");
  keyboard_->press("Tab");
  keyboard_->type("bobb");
  keyboard_->press("Tab");
  EXPECT_TRUE(shows([](const WindowDump& d) { return input_text(d) == "/msg bobby "; }, "\"/msg bobby \""));
  keyboard_->type("psst");
  keyboard_->press_return();
  EXPECT_TRUE(bobby.wait_for("privmsg\tme\tpsst")) << bobby.events();
  keyboard_->type("zz");
  keyboard_->press("Tab");
  keyboard_->type("z");
  EXPECT_TRUE(shows([](const WindowDump& d) { return input_text(d) == "zzz" && d.value("focus") == "input_line"; },
                    "\"zzz\" in the focused input line"));

  // The history of #chan: the private message was typed there too, so it comes first.
  const std::pair<const char*, const char*> walk[] = {
      {"Up", "/msg bobby psst"}, {"Up", "bobby: welcome"}, {"Up", "bobby: welcome"},
      {"Down", "/msg bobby psst"}, {"Down", "zzz"}, {"Up", "/msg bobby psst"}};
  for (const auto& [keys, line] : walk) {
    keyboard_->press(keys);
    EXPECT_TRUE(shows([&](const WindowDump& d) { return input_text(d) == line; },
                      std::string("\"") + line + "\" after " + keys));
  }
  const std::size_t before_again = bob.seen();
  keyboard_->press("Down");
  keyboard_->press("Up");
  keyboard_->press("Up");
  EXPECT_TRUE(shows([](const WindowDump& d) { return input_text(d) == "bobby: welcome"; }, "the first line again"));
  keyboard_->press_return();
  EXPECT_TRUE(bob.wait_for("pubmsg\tme\t#chan\tbobby: welcome", std::chrono::seconds(10), before_again))
      << bob.events();
  // Tab in the empty line completes nothing and keeps the focus there.
  ASSERT_TRUE(shows([](const WindowDump& d) { return input_text(d).empty(); }, "the line emptied"));
  keyboard_->press("Tab");
  keyboard_->type("after");
  EXPECT_TRUE(shows([](const WindowDump& d) { return input_text(d) == "after" && d.value("focus") == "input_line"; },
                    "\"after\" in the focused input line"));
}

// Qt appended the application's display name to every title ("Tarnwick work — Tarnwick").
TEST_F(EndToEnd, WindowTitlesAreExactlyTheTitleRule) {
  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(server_.port_text()));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"work.ini"}, "Tarnwick work"}, {{}, "Tarnwick Profile Manager"}};
  for (const auto& [arguments, title] : cases) {
    program_ = std::make_unique<RunningProgram>(*folder_, arguments, "xcb");
    ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("title").has_value(); }, "the window"));
    // The search also matches the old-style name (WM_NAME), which Qt never decorates; the name
    // that the desktop shows is the one looked at.
    std::vector<std::string> names;
    for (int i = 0; i < 100 && names.empty(); ++i) {
      names = keyboard_->window_names("^" + title);
      if (names.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_THAT(names, ::testing::ElementsAre(title));
    program_->signal(SIGTERM);
    EXPECT_EQ(program_->wait_exit(), 0);
  }
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// The colour and weight ("#rrggbb", "0" or "1") of the nick that begins the tab's first line
// ending with ending, from the dump's "lead" rows; empty when there is none.
std::vector<std::string> lead_of(const WindowDump& dump, const std::string& tab, const std::string& ending) {
  const std::string index = tab_index(dump, tab);
  for (const auto& row : dump.rows) {
    if (row.size() < 5 || row[0] != "lead" || row[1] != index) continue;
    const std::string& line = row[4];
    if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
      return {row[2], row[3]};
  }
  return {};
}

// The index of the tab's first line equal to text, or -1.
long line_index(const WindowDump& dump, const std::string& tab, const std::string& text) {
  const auto lines = dump.lines_of(tab);
  const auto at = std::find(lines.begin(), lines.end(), text);
  return at == lines.end() ? -1 : static_cast<long>(at - lines.begin());
}

// Local stamps in Tokyo on a clock the test moves past midnight, and each nick's colour.
class StampsAndNicks : public EndToEnd {
 protected:
  void set_clock(std::chrono::sys_seconds at) {
    std::ofstream(clock_) << at.time_since_epoch().count() << "\n";
  }
  std::filesystem::path clock_;
};

TEST_F(StampsAndNicks, LocalTimeDayLineAndOneColourPerNick) {
  using namespace std::chrono;
  alice_ = std::make_unique<OtherUser>(server_.port(), "alice");
  ASSERT_TRUE(alice_->wait_for("welcome")) << alice_->events() << server_.log();
  ASSERT_TRUE(alice_->command("join #c"));
  ASSERT_TRUE(alice_->wait_for("join\talice\t#c")) << alice_->events();

  folder_ = std::make_unique<ProgramFolder>();
  folder_->write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                                {"autojoin/channels", "#c"},
                                                                {"client/stamps", "local"}}));
  clock_ = folder_->path() / "clock";
  // 23:59:58 on Monday 4 January 2027 in Tokyo (UTC+9 all year).
  const sys_seconds before_midnight = sys_days{year{2027} / January / 4} + hours{14} + minutes{59} + seconds{58};
  set_clock(before_midnight);
  program_ = std::make_unique<RunningProgram>(
      ProgramLaunch{folder_->program(), {"work.ini"}, {}, {"TZ=Asia/Tokyo", "TARNWICK_STAMP_CLOCK=" + clock_.string()},
                    folder_->path()},
      "xcb");
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_nick(d, "#c", "me") && has_nick(d, "#c", "@alice"); },
                    "#c joined"));

  ASSERT_TRUE(alice_->command("say #c before midnight"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "[23:59:58] alice: before midnight"); },
                    "the local hour of Tokyo"));
  ASSERT_TRUE(alice_->command("say me psst"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "alice", "[23:59:58] alice: psst"); },
                    "the private line"));
  const auto in_channel = lead_of(*last_, "#c", "alice: before midnight");
  const auto in_private = lead_of(*last_, "alice", "alice: psst");
  ASSERT_EQ(in_channel.size(), 2u) << last_->text;
  EXPECT_EQ(in_channel, in_private) << last_->text;
  EXPECT_EQ(in_channel[1], "0");
  EXPECT_NE(in_channel[0], "#000000") << "alice's nick has a colour of its own";

  set_clock(before_midnight + seconds{5});
  ASSERT_TRUE(alice_->command("say #c after midnight"));
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "[00:00:03] alice: after midnight"); },
                    "the line after midnight"));
  const long day_line = line_index(*last_, "#c", "\u2014 Tuesday 5 January 2027 \u2014");
  ASSERT_GE(day_line, 0) << last_->text;
  EXPECT_EQ(line_index(*last_, "#c", "[00:00:03] alice: after midnight"), day_line + 1) << last_->text;
  EXPECT_EQ(line_index(*last_, "#c", "[23:59:58] alice: before midnight"), day_line - 1) << last_->text;

  keyboard_ = std::make_unique<XdotoolKeyboard>(display_.name(), display_.authority());
  type_into("#c", "hi alice");
  EXPECT_TRUE(alice_->wait_for("pubmsg\tme\t#c\thi alice")) << alice_->events();
  ASSERT_TRUE(shows([](const WindowDump& d) { return has_line(d, "#c", "[00:00:03] me: hi alice"); }, "the own line"));
  const auto own = lead_of(*last_, "#c", "me: hi alice");
  ASSERT_EQ(own.size(), 2u) << last_->text;
  EXPECT_EQ(own[1], "1") << "the own nick is bold";
  EXPECT_NE(own[0], in_channel[0]);
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// The logs folder of the profile beside the portable copy, one conversation's month as raw lines.
void write_log(const ProgramFolder& folder, const std::string& conversation, const std::string& month,
               const std::string& lines) {
  const std::filesystem::path dir = folder.path() / "logs" / "work" / conversation;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / (month + ".log"), std::ios::binary) << lines;
}

std::string log_line(int n, const std::string& text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "2026-12-%02dT10:00:00.000+00:00 msg bob ", n);
  return stamp + text + "\n";
}

std::vector<std::string> dialog_rows(const WindowDump& d) {
  std::vector<std::string> rows;
  for (const auto& row : d.rows)
    if (row.size() >= 3 && row[0] == "dialogrow") rows.push_back(row[2]);
  return rows;
}

// Ctrl+Shift+F and the Options menu open the search over every log of the profile; the hits come
// newest first while the query is typed, and Return shows the first among the lines around it.
TEST_F(OnTheDisplay, SearchScreenFindsInEveryLogAndShowsAHitAmongItsLines) {
  start(false);
  std::string channel;
  for (int n = 1; n <= 28; ++n) channel += log_line(n, n == 5 || n == 20 ? "Needle in line " + std::to_string(n) : "line " + std::to_string(n));
  write_log(*folder_, "#a", "2026-12", channel);
  write_log(*folder_, "alice", "2026-11", "2026-11-30T09:00:00.000+00:00 action alice holds a NEEDLE\n");
  tap("input");
  keyboard_->press("ctrl+shift+f");
  ASSERT_TRUE(shows([](const WindowDump& d) { return dialog_open(d, "Search Logs"); }, "the search screen"));
  keyboard_->type("needle");
  const std::vector<std::string> expected = {"#a 2026-12-20 10:00:00 <bob> Needle in line 20",
                                             "#a 2026-12-05 10:00:00 <bob> Needle in line 5",
                                             "alice 2026-11-30 09:00:00 * alice holds a NEEDLE"};
  ASSERT_TRUE(shows([&](const WindowDump& d) { return dialog_rows(d) == expected; }, "the three hits newest first"));
  keyboard_->type(" from:bob");
  ASSERT_TRUE(shows([&](const WindowDump& d) { return dialog_rows(d).size() == 2; }, "alice's hit gone"));
  keyboard_->press_return();
  ASSERT_TRUE(shows([](const WindowDump& d) { return !dialog_fields(d, "dialogtext").empty(); }, "the hit's lines"));
  std::string around;
  for (int n = 10; n <= 28; ++n)
    around += (around.empty() ? "" : "\\x0a") + std::string("2026-12-") + (n < 10 ? "0" : "") + std::to_string(n) +
              " 10:00:00 <bob> " + (n == 20 ? "Needle in line 20" : "line " + std::to_string(n));
  EXPECT_EQ(dialog_fields(*last_, "dialogtext"), std::vector<std::string>{around}) << last_->text;
  keyboard_->press("Escape");
  ASSERT_TRUE(shows([](const WindowDump& d) { return !dialog_open(d, "Search Logs"); }, "the screen closed"));

  tap_soft_key("Options");
  choose("Search Logs");
  ASSERT_TRUE(shows([](const WindowDump& d) { return dialog_open(d, "Search Logs"); }, "the screen from the menu"));
  EXPECT_TRUE(dialog_rows(*last_).empty()) << last_->text;
  keyboard_->type("in:alice");
  ASSERT_TRUE(shows([&](const WindowDump& d) { return dialog_rows(d) == std::vector<std::string>{expected[2]}; },
                    "alice's conversation alone"));
  keyboard_->press("Escape");
}

}  // namespace
}  // namespace tarnwick::test
