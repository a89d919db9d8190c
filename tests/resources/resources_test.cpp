// The resource tables as the menus, bars, dialogs and start-up use them.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <QIcon>

#include <string>
#include <vector>

#include "resources/app_icon.h"

namespace {

// description becomes the suffix of the generated test name, so it must be unique within the suite
// and hold only letters, digits and underscores.
struct StringCase {
  const char* description;
  int id;
  const char* text;
};

class StringTable : public testing::TestWithParam<StringCase> {};

TEST_P(StringTable, HoldsTheText) {
  const char* text = resource_string(GetParam().id);
  // ASSERT leaves the test at once, so an id without text is reported as missing and not also as a
  // wrong text.
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, StringTable,
    testing::ValuesIn(std::vector<StringCase>{
        {"DisplayName", 1, "Tarnwick"}, {"ClassName", 2, "tarnwick"},
        {"Disconnect", 301, "Disconnect"}, {"Options", 302, "Options"}, {"Ok", 303, "OK"},
        {"Cancel", 304, "Cancel"}, {"Connect", 305, "Connect"}, {"New", 306, "New"},
        {"Remove", 307, "Remove"}, {"Exit", 308, "Exit"}, {"Launch", 309, "Launch"},
        {"Edit", 310, "Edit"}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(ResourceLookup, UnknownIdsFindNothing) {
  // Most of these ids are near misses: 3 follows the last name, 300 and 311 sit on either side of
  // the 301 to 310 labels, and 203 is a bar id without a string. The tables are separate, so one
  // number may exist in one and not in another: 204 is a menu but no bar, 203 and 205 are bars but
  // no menus.
  for (int id : {0, 3, 300, 311, 203, 401}) EXPECT_EQ(resource_string(id), nullptr) << id;
  for (int id : {0, 203, 205, 401}) EXPECT_EQ(resource_menu(id), nullptr) << id;
  for (int id : {0, 204, 401}) EXPECT_EQ(resource_menu_bar(id), nullptr) << id;
  for (int id : {0, 201, 404}) EXPECT_EQ(resource_dialog(id), nullptr) << id;
  // An unknown accelerator table comes back empty, where the lookups above give null.
  EXPECT_TRUE(resource_accelerators(105).empty());
  EXPECT_EQ(resource_icon_path(102), nullptr);
}

// A menu written as "id text" rows, "-" for a separator.
std::vector<std::string> menu_rows(int id) {
  std::vector<std::string> rows;
  const Menu* menu = resource_menu(id);
  // An unknown id or a menu without popups gives no rows, so the comparison in the test fails with
  // a readable difference and nothing null is followed.
  if (!menu || menu->popups.empty()) return rows;
  rows.push_back(menu->popups[0].text);
  for (const MenuItem& item : menu->popups[0].items) {
    if (item.is_separator) {
      EXPECT_EQ(item.text, nullptr);
      rows.push_back("-");
    } else {
      // The text is appended to a std::string, so an ordinary item must have one. Id 603 with
      // "About" gives "603 About".
      rows.push_back(std::to_string(item.id) + " " + item.text);
    }
  }
  return rows;
}

// The rows are compared as a whole, so a moved item or a missing separator fails the case too.
struct MenuCase {
  const char* description;
  int id;
  std::vector<std::string> rows;  // popup caption, then its items
};

class MenuTable : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuTable, FirstPopupListsItsItemsInOrder) {
  EXPECT_EQ(menu_rows(GetParam().id), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuTable,
    testing::ValuesIn(std::vector<MenuCase>{
        {"Offline", 201,
         {"Offline", "603 About", "604 Help", "-", "605 Exit", "611 Connect", "606 Preferences"}},
        {"Online", 202,
         {"Online", "603 About", "604 Help", "-", "605 Exit", "616 Disconnect", "606 Preferences",
          "-", "607 Set Topic", "608 Get Topic", "-", "609 Open Private", "610 Join Channel"}},
        {"NickMenu", 204,
         {"Nick Menu", "613 Kick", "614 Kick-Ban", "612 Ban", "-", "617 Copy Nick"}}}),
    [](const auto& info) { return std::string(info.param.description); });

struct BarCase {
  const char* description;
  int id;
  // "602 Options 201" is command 602, the label Options and menu 201. A last number of 0 names no
  // menu, as resource_menu(0) is null.
  std::vector<std::string> buttons;  // "command text menu"
  bool separated;
};

class MenuBarTable : public testing::TestWithParam<BarCase> {};

TEST_P(MenuBarTable, ButtonsLeftToRight) {
  const MenuBar* bar = resource_menu_bar(GetParam().id);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> buttons;
  for (const MenuBarButton& b : bar->buttons) {
    // Buttons hold a string id and not their label, so this also checks that each id resolves in
    // the string table.
    const char* text = resource_string(b.string_id);
    ASSERT_NE(text, nullptr) << b.string_id;
    buttons.push_back(std::to_string(b.command) + " " + text + " " + std::to_string(b.menu_id));
  }
  EXPECT_EQ(buttons, GetParam().buttons);
  EXPECT_EQ(bar->separated, GetParam().separated);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, MenuBarTable,
    testing::ValuesIn(std::vector<BarCase>{
        {"Offline", 201, {"600 Connect 0", "602 Options 201"}, false},
        {"Online", 202, {"601 Disconnect 0", "602 Options 202"}, false},
        {"Preferences", 203, {"1 OK 0", "2 Cancel 0"}, false},
        {"ProfileManager", 205,
         {"618 New 0", "622 Edit 0", "619 Remove 0", "620 Exit 0", "621 Launch 0"}, true},
        {"Connecting", 206, {"623 Cancel 0"}, false}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(Accelerators, CtrlAOpensThePreferences) {
  const auto table = resource_accelerators(104);
  // The checks below index table[0], so an empty table has to end the test here.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].key, 'A');
  // The whole value is compared, so an extra modifier beside Control would fail.
  EXPECT_EQ(table[0].modifiers, unsigned{ACCEL_CONTROL});
  // 606 is also the command of the Preferences item in both the Offline and Online menus.
  EXPECT_EQ(table[0].command, 606);
}

TEST(AppIcon, DrawsAtSmallAndLargeSizes) {
  const QIcon icon = app_icon(IDI_APP_ICON);
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 64}) {
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_FALSE(image.isNull()) << size;
    // The mark fills the middle of the square and leaves a corner clear.
    EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << size;
    // Rows count downwards, so this is the bottom left corner: (0, 15) at size 16, with the middle
    // at (8, 8). Alpha runs from 0 to 255, and both limits leave room for soft edges.
    EXPECT_LT(qAlpha(image.pixel(0, size - 1)), 50) << size;
  }
  // An id without an icon path, as the lookup test shows for 102, gives a null icon.
  EXPECT_TRUE(app_icon(102).isNull());
}

}  // namespace
