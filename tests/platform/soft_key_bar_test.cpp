/*
 * Builds soft key bars by id inside a real window, clicks their keys and checks the labels, the
 * popup menus and the command signals that result. A key without a menu sends its command at once,
 * while a key with one opens it and leaves the command to the chosen entry. ShownBar supplies the
 * window and the bar, and the text helpers turn keys and menus into plain lists that one
 * comparison can check.
 */
#include "platform/soft_key_bar.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "qt_test_support.h"
#include "resources/resources.h"

namespace {

std::vector<QString> key_texts(const SoftKeyBar& bar) {
  std::vector<QString> texts;
  for (int i = 0; i < bar.keyCount(); ++i) texts.push_back(bar.key(i)->text());
  return texts;
}

std::vector<QString> menu_texts(const QMenu& menu) {
  std::vector<QString> texts;
  for (QAction* action : menu.actions()) texts.push_back(action->isSeparator() ? "-" : action->text());
  return texts;
}

// A constructor can't hold a fatal GoogleTest assertion, so an unknown id leaves bar null and the
// test must check it before use. The bar sits on the bottom edge: a height of 26 would put its top
// at 294.
struct ShownBar {
  QWidget window;
  SoftKeyBar* bar = nullptr;
  explicit ShownBar(int id) {
    window.resize(240, 320);
    bar = SoftKeyBar::create(id, &window);
    if (bar != nullptr) bar->setGeometry(0, 320 - bar->barHeight(), 240, bar->barHeight());
    window.show();
  }
};

TEST(SoftKeyBar, OfflineBarHasConnectAndAnOptionsMenu) {
  ShownBar shown(kOfflineMenuBar);
  ASSERT_NE(shown.bar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  SoftKeyBar& bar = *shown.bar;
  EXPECT_EQ(key_texts(bar), (std::vector<QString>{"Connect", "Options"}));
  EXPECT_GT(bar.barHeight(), 0);
  EXPECT_EQ(bar.keyMenu(0), nullptr);
  ASSERT_NE(bar.keyMenu(1), nullptr);
  EXPECT_EQ(menu_texts(*bar.keyMenu(1)),
            (std::vector<QString>{"About", "Help", "-", "Exit", "Connect", "Preferences", "Search Logs"}));

  QSignalSpy commands(&bar, &SoftKeyBar::command);
  QTest::mouseClick(bar.key(0), Qt::LeftButton);
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands.at(0).at(0).toInt(), CMD_CONNECT);

  QTest::mouseClick(bar.key(1), Qt::LeftButton);
  EXPECT_TRUE(spin_until([&] { return bar.keyMenu(1)->isVisible(); }));
  EXPECT_EQ(commands.count(), 1);  // opening the menu is no command
  const QList<QAction*> actions = bar.keyMenu(1)->actions();
  // The menu has seven entries with the separator counted, so size() - 2 is index 5, Preferences.
  // Triggering the action directly avoids aiming a click inside the popup.
  actions.at(actions.size() - 2)->trigger();
  ASSERT_EQ(commands.count(), 2);
  EXPECT_EQ(commands.at(1).at(0).toInt(), CMD_PREFERENCES);
  actions.last()->trigger();
  ASSERT_EQ(commands.count(), 3);
  EXPECT_EQ(commands.at(2).at(0).toInt(), CMD_SEARCH_LOGS);
}

TEST(SoftKeyBar, OnlineBarOpensTheOnlineMenu) {
  ShownBar shown(kOnlineMenuBar);
  ASSERT_NE(shown.bar, nullptr);
  EXPECT_EQ(key_texts(*shown.bar), (std::vector<QString>{"Disconnect", "Options"}));
  ASSERT_NE(shown.bar->keyMenu(1), nullptr);
  // Separators count on both sides, since menu_texts gives each one an entry of its own.
  EXPECT_EQ(menu_texts(*shown.bar->keyMenu(1)).size(),
            resource_menu(kOnlineMenu)->popups[0].items.size());
}

TEST(SoftKeyBar, ProfileManagerBarHasFiveButtonsInOrder) {
  ShownBar shown(kManagerMenuBar);
  ASSERT_NE(shown.bar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  EXPECT_EQ(key_texts(*shown.bar),
            (std::vector<QString>{"New", "Edit", "Remove", "Exit", "Launch"}));
  std::vector<int> ids;
  QObject::connect(shown.bar, &SoftKeyBar::command, [&](int id) { ids.push_back(id); });
  for (int i = 0; i < shown.bar->keyCount(); ++i) {
    EXPECT_EQ(shown.bar->keyMenu(i), nullptr);
    QTest::mouseClick(shown.bar->key(i), Qt::LeftButton);
  }
  EXPECT_EQ(ids, (std::vector<int>{PROFILE_NEW, PROFILE_EDIT, PROFILE_REMOVE, PROFILE_EXIT,
                                    PROFILE_LAUNCH}));
}

TEST(SoftKeyBar, UnknownBarGivesNone) {
  QWidget window;
  EXPECT_EQ(SoftKeyBar::create(999, &window), nullptr);
  // The failed call must not leave a bar behind as a child of the window.
  EXPECT_TRUE(window.findChildren<SoftKeyBar*>().isEmpty());
}

}  // namespace
