// The resource tables as the menus, bars, dialogs and start-up use them.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <QIcon>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "resources/app_icon.h"

namespace {

// Pairs a string id with the exact text expected for it; the description only names the generated
// test.
struct StringCase {
  const char* description;
  int id;
  const char* text;
};

class StringTable : public testing::TestWithParam<StringCase> {};

TEST_P(StringTable, HoldsTheText) {
  const char* text = resource_string(GetParam().id);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, GetParam().text);
}

// GoogleTest uses the descriptions as test names, so each must be unique in the suite and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringTable,
    testing::ValuesIn(std::vector<StringCase>{
        {"DisplayName", 1, "Tarnwick"}, {"ClassName", 2, "tarnwick"},
        {"Disconnect", 301, "Disconnect"}, {"Options", 302, "Options"}, {"Ok", 303, "OK"},
        {"Cancel", 304, "Cancel"}, {"Connect", 305, "Connect"}, {"New", 306, "New"},
        {"Remove", 307, "Remove"}, {"Exit", 308, "Exit"}, {"Launch", 309, "Launch"},
        {"Edit", 310, "Edit"}, {"Certificate", 358, "Certificate"},
        {"ProfileNameLabel", 480, "Profile name:"}, {"KickReasonLabel", 484, "Reason:"}}),
    [](const auto& info) { return std::string(info.param.description); });

// Each id keeps the number it had on the handheld: stored files and window dumps may name it by
// number.
struct IdCase {
  const char* name;
  int id;
  int number;
  // GoogleTest finds this friend through the argument's type and prints the constant's name for a
  // failing case, where it would otherwise dump the struct's raw bytes.
  friend void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }
};

class ResourceId : public testing::TestWithParam<IdCase> {};

TEST_P(ResourceId, KeepsItsNumber) { EXPECT_EQ(GetParam().id, GetParam().number); }

// Writes the constant once for both its name and its value: ID_CASE(kAppIcon, 101) becomes
// IdCase{"kAppIcon", kAppIcon, 101}. The name also ends up as the test name.
#define ID_CASE(name, number) IdCase{#name, name, number}

// A number is not unique across kinds: 201 is at once the offline menu, the offline bar and
// CMD_SEND, and 1000 is both PROMPT_TEXT_ID and PREF_PROFILE_ID. A number therefore means
// something only together with the kind of resource or the window it is used for.
INSTANTIATE_TEST_SUITE_P(
    Ids, ResourceId,
    testing::ValuesIn(std::vector<IdCase>{
        ID_CASE(kAppIcon, 101),
        ID_CASE(kAcceleratorTable, 104),
        ID_CASE(kOfflineMenu, 201),
        ID_CASE(kOnlineMenu, 202),
        ID_CASE(kNickMenu, 204),
        ID_CASE(kOfflineMenuBar, 201),
        ID_CASE(kOnlineMenuBar, 202),
        ID_CASE(kOkCancelMenuBar, 203),
        ID_CASE(kManagerMenuBar, 205),
        ID_CASE(kConnectingMenuBar, 206),
        ID_CASE(kChangedCertificateMenuBar, 207),
        ID_CASE(kAboutDialog, 401),
        ID_CASE(kPromptDialog, 402),
        ID_CASE(kPreferencesDialog, 403),
        ID_CASE(CMD_OK, 1),
        ID_CASE(CMD_CANCEL, 2),
        ID_CASE(CMD_CLOSE_TAB, 200),
        ID_CASE(CMD_SEND, 201),
        ID_CASE(CMD_CONNECT, 600),
        ID_CASE(CMD_DISCONNECT, 601),
        ID_CASE(CMD_OPTIONS, 602),
        ID_CASE(CMD_ABOUT, 603),
        ID_CASE(CMD_HELP, 604),
        ID_CASE(CMD_EXIT, 605),
        ID_CASE(CMD_PREFERENCES, 606),
        ID_CASE(CMD_SET_TOPIC, 607),
        ID_CASE(CMD_GET_TOPIC, 608),
        ID_CASE(CMD_OPEN_PRIVATE, 609),
        ID_CASE(CMD_JOIN_CHANNEL, 610),
        ID_CASE(CMD_MENU_CONNECT, 611),
        ID_CASE(CMD_MENU_DISCONNECT, 616),
        ID_CASE(CMD_CANCEL_CONNECT, 623),
        ID_CASE(CMD_REVIEW_CERTIFICATE, 624),
        ID_CASE(NICK_MENU_BAN, 612),
        ID_CASE(NICK_MENU_KICK, 613),
        ID_CASE(NICK_MENU_KICK_BAN, 614),
        ID_CASE(NICK_MENU_COPY_NICK, 617),
        ID_CASE(PROFILE_NEW, 618),
        ID_CASE(PROFILE_REMOVE, 619),
        ID_CASE(PROFILE_EXIT, 620),
        ID_CASE(PROFILE_LAUNCH, 621),
        ID_CASE(PROFILE_EDIT, 622),
        ID_CASE(TAB_BAR_ID, 202),
        ID_CASE(CHAT_VIEW_ID, 204),
        ID_CASE(NICK_LIST_ID, 205),
        ID_CASE(PROMPT_INPUT_PANEL_ID, 102),
        ID_CASE(PROMPT_TEXT_ID, 1000),
        ID_CASE(PREF_INPUT_PANEL_ID, 103),
        ID_CASE(PREF_CALLER_KIND_ID, 999),
        ID_CASE(PREF_PROFILE_ID, 1000),
        ID_CASE(PREF_HOST_ID, 1001),
        ID_CASE(PREF_PORT_ID, 1002),
        ID_CASE(PREF_PASS_ID, 1003),
        ID_CASE(PREF_USER_ID, 1004),
        ID_CASE(PREF_NAME_ID, 1005),
        ID_CASE(PREF_NICK_ID, 1006),
        ID_CASE(PREF_PERFORM_ID, 1007),
        ID_CASE(PREF_CHANNELS_ID, 1008),
        ID_CASE(PREF_JOIN_DELAY_ID, 1009),
        ID_CASE(PREF_RECONNECT_RETRIES_ID, 1010),
        ID_CASE(PREF_PART_ID, 1011),
        ID_CASE(PREF_KICK_ID, 1012),
        ID_CASE(PREF_QUIT_ID, 1013),
        ID_CASE(PREF_BUBBLE_DURATION_ID, 1014),
        ID_CASE(PREF_LED_NUMBER_ID, 1015),
        ID_CASE(PREF_LED_INTERVAL_ID, 1016),
        ID_CASE(PREF_CONNECT_ON_STARTUP_ID, 1028),
        ID_CASE(PREF_SOUNDS_ID, 1029),
        ID_CASE(PREF_ENCODING_ID, 1030),
        ID_CASE(PREF_TLS_ID, 1031),
        ID_CASE(PREF_TLS_VERIFY_ID, 1032),
        ID_CASE(PREF_TLS_FINGERPRINT_ID, 1033),
        ID_CASE(PREF_TLS_CERT_ID, 1034),
        ID_CASE(PREF_SASL_ID, 1035),
        ID_CASE(PREF_SASL_USER_ID, 1036),
        ID_CASE(PREF_SASL_PASS_ID, 1037),
        ID_CASE(PREF_STAMPS_ID, 730)}),
    [](const auto& info) { return std::string(info.param.name); });

#undef ID_CASE

TEST(ResourceLookup, UnknownIdsFindNothing) {
  // The ids lie beside a used range or belong to another kind: 300 and 311 flank the strings 301
  // to 310, 203 is a bar and 401 a dialog. A lookup that mixed the kinds would find something
  // here.
  for (int id : {0, 3, 300, 311, 203, 401}) EXPECT_EQ(resource_string(id), nullptr) << id;
  // 203 and 205 are bars that have no menu of the same number.
  for (int id : {0, 203, 205, 401}) EXPECT_EQ(resource_menu(id), nullptr) << id;
  // 204 is the nick menu, which has no bar of the same number.
  for (int id : {0, 204, 401}) EXPECT_EQ(resource_menu_bar(id), nullptr) << id;
  for (int id : {0, 201, 404}) EXPECT_EQ(resource_dialog(id), nullptr) << id;
  EXPECT_TRUE(resource_accelerators(105).empty());
  EXPECT_EQ(resource_icon_path(102), nullptr);
}

// A menu written as "id text" rows, "-" for a separator.
std::vector<std::string> menu_rows(int id) {
  std::vector<std::string> rows;
  const Menu* menu = resource_menu(id);
  // A missing menu, or one without popups, gives an empty list, so the caller's comparison fails
  // with a readable difference instead of a null access.
  if (!menu || menu->popups.empty()) return rows;
  rows.push_back(menu->popups[0].text);
  for (const MenuItem& item : menu->popups[0].items) {
    if (item.is_separator) {
      // A separator has no text, and appending a null pointer to a std::string is undefined, so
      // separators must be told apart before the concatenation in the other branch.
      EXPECT_EQ(item.text, nullptr);
      rows.push_back("-");
    } else {
      rows.push_back(std::to_string(item.id) + " " + item.text);
    }
  }
  return rows;
}

struct MenuCase {
  const char* description;
  int id;
  std::vector<std::string> rows;  // popup caption, then its items
};

class MenuTable : public testing::TestWithParam<MenuCase> {};

// Comparing whole lists catches a missing, extra or moved row as well as a wrong id or caption.
// Popups after the first are not looked at.
TEST_P(MenuTable, FirstPopupListsItsItemsInOrder) {
  EXPECT_EQ(menu_rows(GetParam().id), GetParam().rows);
}

// The ids are spelled as literal numbers, so a renumbered command shows up here too. One command
// may serve several menus, as 741 Clear does in both tab menus.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuTable,
    testing::ValuesIn(std::vector<MenuCase>{
        {"Offline", 201,
         {"Offline", "603 About", "604 Help", "-", "605 Exit", "611 Connect", "606 Preferences",
          "710 Search Logs"}},
        {"Online", 202,
         {"Online", "603 About", "604 Help", "-", "605 Exit", "616 Disconnect", "606 Preferences",
          "710 Search Logs", "-", "607 Set Topic", "608 Get Topic", "-", "609 Open Private", "610 Join Channel"}},
        {"NickMenu", 204,
         {"Nick Menu", "613 Kick", "614 Kick-Ban", "612 Ban", "-", "617 Copy Nick"}},
        {"TabMenu", 230, {"Tab Menu", "740 Close", "741 Clear", "-", "742 Copy Name"}},
        {"StatusTabMenu", 231, {"Status Tab Menu", "743 Disconnect", "741 Clear"}}}),
    [](const auto& info) { return std::string(info.param.description); });

// The last number in a button row is the menu the button opens, with 0 for none: "602 Options 201"
// opens the offline menu, while "600 Connect 0" only sends its command.
struct BarCase {
  const char* description;
  int id;
  std::vector<std::string> buttons;  // "command text menu"
  bool separated;
};

class MenuBarTable : public testing::TestWithParam<BarCase> {};

TEST_P(MenuBarTable, ButtonsLeftToRight) {
  const MenuBar* bar = resource_menu_bar(GetParam().id);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> buttons;
  // A button stores a string id, not its label, so the label is looked up first. An id with no
  // string ends the test before the null pointer could be appended.
  for (const MenuBarButton& b : bar->buttons) {
    const char* text = resource_string(b.string_id);
    ASSERT_NE(text, nullptr) << b.string_id;
    buttons.push_back(std::to_string(b.command) + " " + text + " " + std::to_string(b.menu_id));
  }
  EXPECT_EQ(buttons, GetParam().buttons);
  EXPECT_EQ(bar->separated, GetParam().separated);
}

// The Connect and Disconnect buttons send 600 and 601, while the menu entries with the same
// captions send 611 and 616, so the two sets must not be merged. The changed certificate bar
// shares the offline menu, 201.
INSTANTIATE_TEST_SUITE_P(
    Bars, MenuBarTable,
    testing::ValuesIn(std::vector<BarCase>{
        {"Offline", 201, {"600 Connect 0", "602 Options 201"}, false},
        {"Online", 202, {"601 Disconnect 0", "602 Options 202"}, false},
        {"Preferences", 203, {"1 OK 0", "2 Cancel 0"}, false},
        {"ProfileManager", 205,
         {"618 New 0", "622 Edit 0", "619 Remove 0", "620 Exit 0", "621 Launch 0"}, true},
        {"Connecting", 206, {"623 Cancel 0"}, false},
        {"ChangedCertificate", 207, {"624 Certificate 0", "602 Options 201"}, false}}),
    [](const auto& info) { return std::string(info.param.description); });

// The icon control names its picture through its text, which holds the resource id in decimal:
// "101" is the number of kAppIcon.
TEST(AboutDialog, ItsIconControlNamesIcon101) {
  const DialogTemplate* about = resource_dialog(401);
  ASSERT_NE(about, nullptr);
  const auto is_icon = [](const DialogControl& c) { return c.kind == ControlKind::Icon; };
  const auto icon = std::find_if(about->controls.begin(), about->controls.end(), is_icon);
  // Without an icon control find_if returns end(), which must not be dereferenced below.
  ASSERT_NE(icon, about->controls.end());
  EXPECT_STREQ(icon->text, "101");
}

// Ctrl+A is the input line's select-all; Ctrl+Shift+F searches the logs.
TEST(Accelerators, CtrlCommaOpensThePreferences) {
  const auto table = resource_accelerators(104);
  // The entries are then checked by position, so their order in the table matters, and a wrong
  // size has to stop the test before the indexing.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].key, ',');
  // The modifier flags are compared as a whole, so an added Shift or Alt would fail as surely as a
  // missing Control.
  EXPECT_EQ(table[0].modifiers, unsigned{ACCEL_CONTROL});
  EXPECT_EQ(table[0].command, 606);
  // The key is the capital letter, yet Shift is still listed as a flag of its own.
  EXPECT_EQ(table[1].key, 'F');
  EXPECT_EQ(table[1].modifiers, unsigned{ACCEL_CONTROL | ACCEL_SHIFT});
  EXPECT_EQ(table[1].command, 710);
}

// Looks only at alpha, where 0 is clear and 255 opaque. The limits of 200 and 50 leave some room
// for soft edges, so the test does not depend on exact pixels or colours.
TEST(AppIcon, DrawsAtSmallAndLargeSizes) {
  const QIcon icon = app_icon(kAppIcon);
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 64}) {
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_FALSE(image.isNull()) << size;
    // The mark fills the middle of the square and leaves a corner clear.
    EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << size;
    // Image rows count down from the top, so at size 16 this is pixel (0, 15), the bottom left
    // corner.
    EXPECT_LT(qAlpha(image.pixel(0, size - 1)), 50) << size;
  }
  // An id without an icon gives a null QIcon, in step with the null path that resource_icon_path
  // returns for 102.
  EXPECT_TRUE(app_icon(102).isNull());
}

}  // namespace
