// The profile manager run as a user runs it, on a private X display and tapped with the pen:
// Remove with every row ticked while two of the four profiles' clients run.
#include "program_runner.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;

// The first row of the dump with key in front and text at its end.
const std::vector<std::string>* row_of(const WindowDump& dump, const std::string& key,
                                       const std::string& text) {
  for (const auto& row : dump.rows)
    if (row.size() >= 2 && row.front() == key && row.back() == text) return &row;
  return nullptr;
}

std::vector<std::string> listed(const WindowDump& dump) {
  std::vector<std::string> names;
  for (const auto& row : dump.rows)
    if (row.size() == 4 && row[0] == "row") names.push_back(row[3]);
  return names;
}

bool shows_a_box(const WindowDump& dump) {
  for (const auto& row : dump.rows)
    if (!row.empty() && row[0] == "box") return true;
  return false;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class ManagerScreenTest : public testing::Test {
 protected:
  ManagerScreenTest() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  // The manager with a home of its own, whose trash the test can look into.
  ProgramLaunch manager_launch() const {
    fs::create_directories(home());
    return ProgramLaunch{folder_.program(), {}, {},
                         {"HOME=" + home().string(), "XDG_DATA_HOME=" + (home() / "data").string()},
                         folder_.path()};
  }
  fs::path home() const { return folder_.path() / "home"; }
  fs::path trash() const { return home() / "data" / "Trash"; }

  // Taps the middle of the rectangle in fields 1 to 4 of row, shifted by origin.
  void tap(const std::vector<std::string>& row, int origin_x = 0, int origin_y = 0) const {
    ASSERT_GE(row.size(), 5u);
    keyboard_.tap(origin_x + std::stoi(row[1]) + std::stoi(row[3]) / 2,
                  origin_y + std::stoi(row[2]) + std::stoi(row[4]) / 2);
  }

  XvfbDisplay display_;  // first made, last stopped: the programs must not outlive their display
  XdotoolKeyboard keyboard_{display_.name(), display_.authority()};
  ProgramFolder folder_;
};

// Regression: every row starts ticked, and Remove with Yes deleted all four profiles for good,
// the two whose clients were running included.
TEST_F(ManagerScreenTest, RemoveNamesWhatGoesToTheTrashAndKeepsTheProfilesWhoseClientsRun) {
  for (const char* name : {"a.ini", "b.ini", "c.ini", "d.ini"}) folder_.write(name, profile_text("6667"));
  RunningProgram b(folder_, {"b.ini"});
  RunningProgram d(folder_, {"d.ini"});
  for (RunningProgram* client : {&b, &d})
    ASSERT_TRUE(client->wait_dump([](const WindowDump& dump) { return dump.value("title").has_value(); }))
        << "a client did not start";

  RunningProgram manager(manager_launch(), "xcb");
  const auto listing = manager.wait_dump([](const WindowDump& dump) {
    return listed(dump).size() == 4 && row_of(dump, "key", "Remove") != nullptr;
  });
  ASSERT_TRUE(listing && listed(*listing).size() == 4) << (listing ? listing->text : "no dump");
  const auto window = listing->rect("window");
  ASSERT_TRUE(window);
  tap(*row_of(*listing, "key", "Remove"), (*window)[0], (*window)[1]);

  const auto asked = manager.wait_dump(shows_a_box);
  ASSERT_TRUE(asked && shows_a_box(*asked)) << (asked ? asked->text : "no dump");
  const std::string question =
      "Move these profiles to the trash?\\n\\na.ini\\nc.ini\\n\\n"
      "These profiles are not removed while their clients run:\\nb.ini\\nd.ini";
  EXPECT_NE(row_of(*asked, "box", question), nullptr) << asked->text;
  EXPECT_EQ(row_of(*asked, "box", question) ? (*row_of(*asked, "box", question))[1] : "", "Confirmation");
  const auto* yes = row_of(*asked, "boxbutton", "Yes");
  ASSERT_NE(yes, nullptr) << asked->text;
  tap(*yes);

  const auto after = manager.wait_dump([](const WindowDump& dump) {
    return !shows_a_box(dump) && listed(dump) == std::vector<std::string>{"b.ini", "d.ini"};
  });
  ASSERT_TRUE(after);
  EXPECT_EQ(listed(*after), (std::vector<std::string>{"b.ini", "d.ini"})) << after->text;
  for (const char* kept : {"b.ini", "d.ini"}) EXPECT_TRUE(fs::exists(folder_.path() / kept)) << kept;
  for (const char* gone : {"a.ini", "c.ini"}) {
    EXPECT_FALSE(fs::exists(folder_.path() / gone)) << gone;
    EXPECT_TRUE(fs::exists(trash() / "files" / gone)) << gone;
    const std::string info = read_text(trash() / "info" / (std::string(gone) + ".trashinfo"));
    EXPECT_NE(info.find("Path=" + (folder_.path() / gone).string()), std::string::npos) << info;
  }
  EXPECT_TRUE(b.running() && d.running()) << "the running clients were left alone";
  for (RunningProgram* program : {&manager, &b, &d}) {
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait_exit(), 0);
  }
}

// The New Profile prompt was a text box without a word of what to type into it.
TEST_F(ManagerScreenTest, NewAsksForTheProfileNameUnderALabel) {
  folder_.write("a.ini", profile_text("6667"));
  RunningProgram manager(manager_launch(), "xcb");
  const auto listing = manager.wait_dump([](const WindowDump& dump) { return row_of(dump, "key", "New") != nullptr; });
  ASSERT_TRUE(listing && row_of(*listing, "key", "New")) << (listing ? listing->text : "no dump");
  const auto window = listing->rect("window");
  ASSERT_TRUE(window);
  tap(*row_of(*listing, "key", "New"), (*window)[0], (*window)[1]);

  const auto asked = manager.wait_dump([](const WindowDump& dump) { return row_of(dump, "dialog", "New Profile") != nullptr; });
  ASSERT_TRUE(asked && row_of(*asked, "dialog", "New Profile")) << (asked ? asked->text : "no dump");
  EXPECT_NE(row_of(*asked, "dialoglabel", "Profile name:"), nullptr) << asked->text;
  keyboard_.press("Escape");
  const auto after = manager.wait_dump([](const WindowDump& dump) { return row_of(dump, "dialog", "New Profile") == nullptr; });
  ASSERT_TRUE(after && row_of(*after, "dialog", "New Profile") == nullptr);
  EXPECT_EQ(listed(*after), std::vector<std::string>{"a.ini"});
  manager.signal(SIGTERM);
  EXPECT_EQ(manager.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick::test
