/*
 * Checks the life of chat tabs through the chat_window functions: creating, finding, selecting,
 * laying out and closing them, and what screen readers and event filters see of their controls. A
 * tab in the background keeps its lines in its record and gets its view only when it is first
 * shown, when the view is asked for, or when accessibility is turned on. Tests that care about
 * this read the record's view field directly, because the fixture's view() makes the view. Closing
 * a tab shifts the indices after it, so later checks use the new positions.
 */
#include "chat_fixture.h"

#include "platform/chat_view.h"
#include "platform/list_box.h"
#include "ui/layout.h"

#include <QAccessible>
#include <QListView>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

using ChatWindowTest = ChatFixture;

// Whether tab index's controls are shown (the window itself is not on screen).
bool shown(ChatWindow* window) {
  // isHidden reports a control's own state, while isVisible would be false for each of them as
  // long as the parent window is not on screen.
  return window->view && !window->view->isHidden() && (!window->nick_list || !window->nick_list->isHidden());
}
// A view not made yet counts as hidden. This is not the opposite of shown: a tab with just one of
// its two controls showing is neither, so a half-switched tab fails both checks.
bool hidden(ChatWindow* window) {
  return (!window->view || window->view->isHidden()) && (!window->nick_list || window->nick_list->isHidden());
}

TEST_F(ChatWindowTest, NamesAreUniqueWithoutRegardToCase) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#Chan", CHAT_CHANNEL), 0);
  EXPECT_EQ(create("#chan", CHAT_CHANNEL), -1);
  // The kind plays no part in the comparison: a plain tab cannot take a channel's name either.
  EXPECT_EQ(create("#CHAN", CHAT_PLAIN), -1);
  EXPECT_EQ(tabs_->itemCount(), 2);
  EXPECT_EQ(chat_window_find(tabs_, u"#CHAN"), 1);
  EXPECT_EQ(chat_window_find(tabs_, u".STATUS"), 0);
  EXPECT_EQ(chat_window_find(tabs_, u"#other"), -1);
  char16_t name[256];
  ASSERT_EQ(chat_window_name(tabs_, 1, name, 256), 0);
  // The tab keeps the spelling it was created with, whatever case later lookups use.
  EXPECT_EQ(QString::fromUtf16(name), "#Chan");
}

// Looking a tab up agrees with Qt's case-insensitive comparison, outside ASCII too.
TEST_F(ChatWindowTest, FindingATabMatchesNamesAsQtComparesThem) {
  const QStringList names = {"#Chan", "#K", "#\u00c9t\u00e9", "#stra\u00dfe", "#\U0001F600x", "#ab"};
  const QStringList looked_up = {"#chan", "#CHAN", "#chan2", "#k", "#\u212a", "#\u00e9t\u00c9",
                                 "#STRASSE", "#STRA\u00dfE", "#\U0001F600X", "#a", "#abc", "#"};
  for (const QString& name : names) ASSERT_EQ(create(name, CHAT_CHANNEL), 0);
  for (const QString& wanted : looked_up) {
    int expected = -1;
    for (int i = 0; i < names.size(); ++i)
      if (wanted.compare(names[i], Qt::CaseInsensitive) == 0) expected = i;
    EXPECT_EQ(chat_window_find(tabs_, wanted), expected) << wanted.toStdString();
  }
}

// The bar's index of names follows renames, closes and the end of every tab.
TEST_F(ChatWindowTest, FindingFollowsRenamesAndCloses) {
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(create("#b", CHAT_CHANNEL), 0);
  // The rename goes straight to the tab bar, past the chat_window functions, and lookups still
  // have to follow it: the old name is gone and the new one matches in its folded form.
  ASSERT_TRUE(tabs_->setItemText(1, "#\u212a"));
  EXPECT_EQ(chat_window_find(tabs_, u"#B"), -1);
  EXPECT_EQ(chat_window_find(tabs_, u"#k"), 1);
  ASSERT_EQ(chat_window_close(tabs_, 0), 0);
  EXPECT_EQ(chat_window_find(tabs_, u"#a"), -1);
  // Closing tab 0 moved the renamed tab from 1 to 0, so the index has to shift its positions as
  // well as drop the closed name.
  EXPECT_EQ(chat_window_find(tabs_, u"#K"), 0);
  EXPECT_EQ(create("#k", CHAT_CHANNEL), -1);
  chat_window_close_all(tabs_);
  EXPECT_EQ(chat_window_find(tabs_, u"#k"), -1);
  // The name was refused three lines earlier as a duplicate; once all tabs are closed it is free
  // again.
  EXPECT_EQ(create("#K", CHAT_CHANNEL), 0);
  EXPECT_EQ(chat_window_find(tabs_, u"#\u212a"), 0);
}

TEST_F(ChatWindowTest, OnlyTheFirst255CharactersOfANameCount) {
  // The name has 301 characters, of which "#" and 254 x make up the 255 that count. The lookup
  // below differs only in its 256th character and so finds the tab, and the creation after it is
  // refused as a duplicate.
  const QString long_name = "#" + QString(300, u'x');
  ASSERT_EQ(create(long_name, CHAT_CHANNEL), 0);
  EXPECT_EQ(chat_window_find(tabs_, QString("#" + QString(254, u'x') + "y")), 0);
  EXPECT_EQ(create("#" + QString(254, u'X') + "other", CHAT_PLAIN), -1);
}

TEST_F(ChatWindowTest, NamesAreCutToTheCallersBuffer) {
  ASSERT_EQ(create("#abcdef", CHAT_CHANNEL), 0);
  // Four units hold three characters and the terminator, so "#abcdef" comes back as "#ab". A
  // buffer of size 0 has no room even for the terminator, and the call fails, as it does for an
  // index outside the bar.
  char16_t small[4] = {u'?', u'?', u'?', u'?'};
  ASSERT_EQ(chat_window_name(tabs_, 0, small, 4), 0);
  EXPECT_EQ(QString::fromUtf16(small), "#ab");
  EXPECT_EQ(chat_window_name(tabs_, 1, small, 4), -1);
  EXPECT_EQ(chat_window_name(tabs_, 0, small, 0), -1);
  EXPECT_EQ(chat_window_name(tabs_, -1, small, 4), -1);
  ChatWindow* window = nullptr;
  EXPECT_EQ(chat_window_get(tabs_, 1, &window), -1);
  // A failed lookup leaves the pointer null, which the fixture's at() relies on for its own
  // result.
  EXPECT_EQ(window, nullptr);
}

TEST_F(ChatWindowTest, CreationLeavesTheSelectionAndHidesTheNewTab) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  // The first tab put into an empty bar becomes the selected one; tabs created after it leave the
  // selection alone.
  EXPECT_EQ(tabs_->currentSelection(), 0);
  EXPECT_TRUE(shown(at(0)));
  ASSERT_EQ(create("#chan", CHAT_CHANNEL), 0);
  ASSERT_EQ(create("bob", CHAT_PLAIN), 0);
  EXPECT_EQ(tabs_->currentSelection(), 0);
  EXPECT_TRUE(shown(at(0)));
  EXPECT_TRUE(hidden(at(1)));
  EXPECT_TRUE(hidden(at(2)));
  EXPECT_EQ(chat_window_nick_list(at(0)), nullptr);
  ASSERT_NE(chat_window_nick_list(at(1)), nullptr);
  EXPECT_EQ(chat_window_nick_list(at(2)), nullptr);
}

TEST_F(ChatWindowTest, ControlsTakeTheirRectanglesAndSettings) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#chan", CHAT_CHANNEL), 0);
  // In the 240 wide client area a plain view spans x 1 to 239. A channel shares that span: the
  // view ends at 168, one pixel stays free, and the list runs from 169 to 239.
  EXPECT_EQ(view(0)->geometry(), QRect(1, 22, 238, 224));
  EXPECT_EQ(view(1)->geometry(), QRect(1, 22, 167, 224));
  EXPECT_EQ(list(1)->geometry(), QRect(169, 22, 70, 224));
  // The extent is wider than the list's 70 pixels, so long nicks can be scrolled into sight.
  EXPECT_EQ(list(1)->horizontalExtent(), 150);
  EXPECT_EQ(view(0)->textLimit(), 65536);
  EXPECT_EQ(view(0)->backgroundColour(), 0xFFFFFFu);
  EXPECT_EQ(view(0)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(view(0)->property("controlId").toInt(), 204);
  EXPECT_EQ(list(1)->property("controlId").toInt(), 205);
}

struct AccessibleCase {
  const char* description;
  const char* name;
  int kind;
};

class AccessibleNames : public ChatFixture, public ::testing::WithParamInterface<AccessibleCase> {};

// A screen reader tells the conversations apart by these names: the view by its chat window's
// name, the nick list by that name and " members". The view still reads out its whole text.
TEST_P(AccessibleNames, NameTheViewAndTheNickListAfterTheChatWindow) {
  const AccessibleCase& c = GetParam();
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  // The status tab is there in each case, and creating it again would fail as a duplicate. The
  // other cases get a second tab, which stays in the background.
  if (QString(c.name) != ".status") {
    ASSERT_EQ(create(c.name, c.kind), 0);
  }
  const int tab = chat_window_find(tabs_, QString(c.name));
  ASSERT_GE(tab, 0);
  ASSERT_EQ(chat_view_append(tabs_, tab, u"hello", nullptr, BREAK_STAMPED), 0);

  // view(tab) makes the view if the tab was never shown, so the line appended before has to be
  // carried over into it.
  QAccessibleInterface* view_access = QAccessible::queryAccessibleInterface(view(tab));
  ASSERT_NE(view_access, nullptr);
  EXPECT_EQ(view_access->text(QAccessible::Name), QString(c.name));
  EXPECT_EQ(view_access->text(QAccessible::Value), text(tab));
  ASSERT_NE(view_access->textInterface(), nullptr);
  EXPECT_EQ(view_access->textInterface()->text(0, view_access->textInterface()->characterCount()),
            "\r\n[09:05:09] hello");
  if (c.kind == CHAT_CHANNEL) {
    QAccessibleInterface* list_access = QAccessible::queryAccessibleInterface(list(tab)->view());
    ASSERT_NE(list_access, nullptr);
    EXPECT_EQ(list_access->role(), QAccessible::List);
    EXPECT_EQ(list_access->text(QAccessible::Name), QString(c.name) + " members");
  }
}

// The description serves as the test's name because GoogleTest allows only letters, digits and
// underscores there, which rules out ".status" and "#c".
INSTANTIATE_TEST_SUITE_P(
    Kinds, AccessibleNames,
    ::testing::ValuesIn(std::vector<AccessibleCase>{{"Status", ".status", CHAT_PLAIN},
                                                    {"Channel", "#c", CHAT_CHANNEL},
                                                    {"Private", "bob", CHAT_PLAIN}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(ChatWindowTest, ClosingTheSelectedTabSelectsTheOneBefore) {
  // The status tab is made as a channel too, so that each tab has both controls to show and hide.
  for (const char* name : {".status", "#a", "#b", "#c"})
    ASSERT_EQ(create(name, CHAT_CHANNEL), 0);
  // Text arriving in a background tab highlights it. The close below selects this tab, which must
  // clear the highlight just as a selection by the user does.
  ASSERT_EQ(chat_view_append(tabs_, 1, u"unseen", nullptr, BREAK_STAMPED), 0);
  ASSERT_TRUE(tabs_->isHighlighted(1));
  ASSERT_EQ(chat_window_select(tabs_, 2), 0);
  // QPointer turns null when its object is deleted, so the checks at the end prove that the
  // controls are already gone when the close returns, not merely hidden.
  QPointer<ChatView> closed_view = view(2);
  QPointer<ListBox> closed_list = list(2);

  ASSERT_EQ(chat_window_close_current(tabs_), 0);
  EXPECT_EQ(tabs_->itemCount(), 3);
  EXPECT_EQ(tabs_->currentSelection(), 1);
  EXPECT_TRUE(shown(at(1)));
  EXPECT_FALSE(tabs_->isHighlighted(1));
  EXPECT_TRUE(hidden(at(0)));
  EXPECT_TRUE(hidden(at(2)));
  // "#c" has moved from 3 to 2.
  EXPECT_EQ(tabs_->itemText(2), "#c");
  EXPECT_TRUE(closed_view.isNull());
  EXPECT_TRUE(closed_list.isNull());
}

TEST_F(ChatWindowTest, ClosingTabZeroLeavesNoSelection) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_window_close(tabs_, 0), 0);
  // There is no tab before tab 0, so nothing is selected even though "#a" remains. The calls that
  // work on the current tab then have to fail and not fall back to some other tab.
  EXPECT_EQ(tabs_->currentSelection(), -1);
  char16_t name[256];
  EXPECT_EQ(chat_window_current_name(tabs_, name, 256), -1);
  EXPECT_EQ(chat_window_close_current(tabs_), -1);
  // Only index 0 is left, so this asks for a tab past the end and must show nothing.
  chat_window_show(tabs_, 1);
  EXPECT_TRUE(hidden(at(0)));
  EXPECT_EQ(chat_view_append_current(tabs_, u"x", nullptr, BREAK_PLAIN), -1);
  EXPECT_EQ(tabs_->itemCount(), 1);
}

TEST_F(ChatWindowTest, ClosingAnotherTabKeepsOneTabVisible) {
  for (const char* name : {".status", "#a", "#b", "#c"})
    ASSERT_EQ(create(name, CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_window_select(tabs_, 3), 0);
  ASSERT_EQ(chat_window_close(tabs_, 1), 0);
  // The selection goes to the tab before the closed one even when a later tab was selected: with 3
  // selected and 1 closed, tab 0 is selected and "#c", now at 2, is hidden.
  EXPECT_EQ(tabs_->currentSelection(), 0);
  EXPECT_TRUE(shown(at(0)));
  EXPECT_TRUE(hidden(at(1)));
  EXPECT_TRUE(hidden(at(2)));
}

// The end's close of every tab: all controls go, the bar is empty and usable again.
TEST_F(ChatWindowTest, ClosingEveryTabDestroysEveryControlAndEmptiesTheBar) {
  for (const char* name : {".status", "#a", "#b", "#c"})
    ASSERT_EQ(create(name, CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_window_select(tabs_, 2), 0);
  for (int i = 0; i < 4; ++i) ASSERT_NE(view(i), nullptr);  // the views of tabs never shown too
  // Four channel tabs with a view and a list each make 8 controls; without the loop above, the
  // views of tabs never shown would be missing from the count.
  ASSERT_EQ(controls(), 8);
  // Emptying the bar must not change whether it is shown, so its state is noted here and compared
  // after the close.
  const bool bar_shown = tabs_->isVisible();

  chat_window_close_all(tabs_);
  EXPECT_EQ(tabs_->itemCount(), 0);
  EXPECT_EQ(tabs_->currentSelection(), -1);
  EXPECT_EQ(controls(), 0);
  EXPECT_EQ(tabs_->isVisible(), bar_shown);
  ASSERT_EQ(create("#again", CHAT_CHANNEL), 0);
  EXPECT_EQ(tabs_->currentSelection(), 0);
  EXPECT_EQ(tabs_->itemText(0), "#again");
}

TEST_F(ChatWindowTest, UnknownKindLeavesNothingBehind) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  // The count before the failed calls is the reference: a creation that is refused for its kind,
  // its parent or its bar must leave no control, tab or name behind.
  const int before = controls();
  EXPECT_EQ(create("#x", 2), -1);
  EXPECT_EQ(create("#y", -1), -1);
  EXPECT_EQ(controls(), before);
  EXPECT_EQ(tabs_->itemCount(), 1);
  EXPECT_EQ(chat_window_find(tabs_, u"#x"), -1);
  EXPECT_EQ(chat_window_create(nullptr, tabs_, u"#z", CHAT_PLAIN), -1);
  EXPECT_EQ(chat_window_create(window_.get(), nullptr, u"#z", CHAT_PLAIN), -1);
  EXPECT_EQ(controls(), before);
}

TEST_F(ChatWindowTest, SelectHidesTheOldTabAndShowsTheNew) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_view_append(tabs_, 1, u"unseen", nullptr, BREAK_PLAIN), 0);
  // The result is the index that was selected before, here 0. An index outside the bar gives -1
  // and leaves both the selection and the shown tab as they were.
  EXPECT_EQ(chat_window_select(tabs_, 1), 0);
  EXPECT_TRUE(hidden(at(0)));
  EXPECT_TRUE(shown(at(1)));
  EXPECT_FALSE(tabs_->isHighlighted(1));
  EXPECT_EQ(chat_window_select(tabs_, 5), -1);
  EXPECT_EQ(chat_window_select(tabs_, -1), -1);
  EXPECT_EQ(tabs_->currentSelection(), 1);
  EXPECT_TRUE(shown(at(1)));
}

// The bar selected nothing (tab 0 was closed): selecting a tab must still show it.
TEST_F(ChatWindowTest, SelectAfterNoSelectionShowsTheTab) {
  for (const char* name : {".status", "#a", "#b"}) ASSERT_EQ(create(name, CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_window_close(tabs_, 0), 0);
  // This -1 is no refusal but the earlier selection, which was none. A caller cannot tell the two
  // apart by the result alone, so the checks below look at the bar and the controls.
  EXPECT_EQ(chat_window_select(tabs_, 1), -1);
  EXPECT_EQ(tabs_->currentSelection(), 1);
  EXPECT_TRUE(shown(at(1)));
  EXPECT_TRUE(hidden(at(0)));
}

// A tab in the background keeps its lines without a view; its first showing makes the view with
// them, at its bottom, named for screen readers, in the rectangle of the layout of that moment.
TEST_F(ChatWindowTest, ATabNeverShownKeepsItsLinesUntilItsViewIsMade) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  for (int line = 0; line < 300; ++line)
    ASSERT_EQ(chat_view_append(tabs_, 1, QString("line %1").arg(line), nullptr, BREAK_PLAIN), 0);
  // The field is read directly, since view(1) would make the view and spoil the check.
  EXPECT_EQ(at(1)->view, nullptr);
  EXPECT_TRUE(hidden(at(1)));
  EXPECT_TRUE(tabs_->isHighlighted(1));
  EXPECT_TRUE(text(1).endsWith("\r\nline 298\r\nline 299"));
  const QString kept = text(1);
  // The layout doubles while the tab still has no view, so its later rectangle shows which layout
  // was used: (2, 44, 334, 448) is twice the (1, 22, 167, 224) of 96 dpi.
  client_state().dpi_x = client_state().dpi_y = 192;
  client_layout_update(480, 536);
  chat_windows_layout(tabs_);

  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  ChatView* made = at(1)->view;
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(shown(at(1)));
  EXPECT_EQ(made->text(), kept);
  EXPECT_EQ(made->textLimit(), 65536);
  EXPECT_TRUE(made->isScrolledToBottom());
  EXPECT_EQ(made->geometry(), QRect(2, 44, 334, 448));
  EXPECT_EQ(made->accessibleName(), "#a");
  ASSERT_EQ(chat_view_append(tabs_, 1, u"seen", nullptr, BREAK_PLAIN), 0);
  EXPECT_EQ(made->text(), kept + "\r\nseen");
  // Once the view holds the text, the record's own copy is gone, and appends go to the view alone.
  EXPECT_EQ(at(1)->lines, nullptr);
}

// A screen reader that starts finds the view of every conversation, its tab shown or not.
TEST_F(ChatWindowTest, AScreenReaderStartingMakesTheViewOfEveryTab) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(create("bob", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 2, u"hello", nullptr, BREAK_PLAIN), 0);
  ASSERT_EQ(at(1)->view, nullptr);
  // Turning accessibility on is what triggers the views. It is turned off again at once so that
  // later tests start without it, and the views made meanwhile stay.
  QAccessible::setActive(true);
  QAccessible::setActive(false);
  for (int i = 1; i < 3; ++i) {
    ASSERT_NE(at(i)->view, nullptr) << "tab " << i;
    // The views are made without being shown, so the selected tab remains the only one on display.
    EXPECT_TRUE(hidden(at(i))) << "tab " << i;
  }
  EXPECT_EQ(at(1)->view->accessibleName(), "#a");
  EXPECT_EQ(at(2)->view->text(), "\r\nhello");
}

TEST_F(ChatWindowTest, LayoutMovesHiddenTabsAndScrollsEachViewOneLine) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(create("bob", CHAT_PLAIN), 0);
  for (int i = 0; i < 3; ++i) {
    for (int line = 0; line < 200; ++line)
      ASSERT_EQ(chat_view_append(tabs_, i, QString("line %1").arg(line), nullptr, BREAK_PLAIN), 0);
    QApplication::processEvents();  // the scroll bar takes the new range
    // With 200 lines the view can scroll, and starting from the top makes the one line that the
    // layout adds visible as a change of topLine from 0 to 1.
    view(i)->verticalScrollBar()->setValue(0);
    ASSERT_EQ(view(i)->topLine(), 0);
  }
  client_state().dpi_x = client_state().dpi_y = 192;
  client_layout_update(480, 536);
  // This has to reach the tabs in the background as well, or they would come up later in the old
  // rectangles. At twice the dpi and size each number doubles, so the list goes from (169, 22, 70,
  // 224) to (338, 44, 140, 448).
  chat_windows_layout(tabs_);
  EXPECT_EQ(view(0)->geometry(), QRect(2, 44, 476, 448));
  EXPECT_EQ(view(1)->geometry(), QRect(2, 44, 334, 448));
  EXPECT_EQ(list(1)->geometry(), QRect(338, 44, 140, 448));
  EXPECT_EQ(view(2)->geometry(), QRect(2, 44, 476, 448));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view(i)->topLine(), 1) << "tab " << i;
}

}  // namespace

namespace {

// A channel tab on screen, its nick list narrower than its scrolling extent, settles.
TEST_F(ChatWindowTest, AChannelTabOnScreenSettles) {
  // The window is really shown here, unlike in most other tests, so that the list gets its paint,
  // resize and scroll bar events.
  window_->show();
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  fill(1, {"@op", "alice", "a-member-with-a-name-wider-than-the-list"});
  // Resizes and scroll bar changes may post further events, so one pass is not enough to see the
  // list come to rest.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_TRUE(list(1)->isVisible());
  EXPECT_EQ(list(1)->count(), 3);
}

}  // namespace

namespace {

// The client window goes away with its tabs open: the records go with the tab bar (the sanitizer
// build reports a leak otherwise) and nothing is freed twice.
TEST(ChatWindowTeardown, DestroyingTheWindowWithOpenTabsFreesTheRecords) {
  // The fixture is not used because its TearDown closes the tabs first, and this test needs them
  // open when the window is destroyed.
  client_state_reset();
  client_widgets_reset();
  client_layout_update(240, 268);
  auto window = std::make_unique<QWidget>();
  auto* tabs = new TabControl(window.get());
  ASSERT_EQ(chat_window_create(window.get(), tabs, u".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_window_create(window.get(), tabs, u"#a", CHAT_CHANNEL), 0);
  // Closing one tab and adding another before the end mixes a record already freed with two still
  // owned by the bar, so a double free would show as well as a leak.
  ASSERT_EQ(chat_window_close(tabs, 1), 0);
  ASSERT_EQ(chat_window_create(window.get(), tabs, u"#b", CHAT_CHANNEL), 0);
  // The tab bar is a child of the window and is deleted with it; the resets that follow only clear
  // the shared state.
  window.reset();
  client_state_reset();
  client_widgets_reset();
}

}  // namespace

namespace {

// Counts the mouse presses that reach the controls it watches.
class PressCounter : public QObject {
public:
  int presses = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    return false;  // the control's own handling still runs
  }
};

TEST_F(ChatWindowTest, TheInstalledFiltersWatchEveryNewViewAndNickList) {
  PressCounter view_filter;
  PressCounter list_filter;
  // The filters have to be in place before the tab is created, since they are put on its controls
  // as these are made.
  client_widgets().view_proc = &view_filter;
  client_widgets().nick_list_proc = &list_filter;
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  // The presses go to the viewport, the child widget that receives mouse events in a scroll area.
  QTest::mousePress(view(0)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(view(0)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(list(0)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(list(0)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(view_filter.presses, 1);
  EXPECT_EQ(list_filter.presses, 1);
  ASSERT_EQ(chat_window_close(tabs_, 0), 0);
}

// A list made in a background tab makes its view only when its tab is shown; the filters watch
// that view's viewport from then on, and the entries added meanwhile are all in it.
TEST_F(ChatWindowTest, ABackgroundNickListMakesItsWatchedViewWhenItsTabIsShown) {
  PressCounter list_filter;
  client_widgets().nick_list_proc = &list_filter;
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#b", CHAT_CHANNEL), 0);
  // These entries arrive while the list has no view, so they have to be kept by the list itself;
  // the row count of 3 further down shows that the view gets them all.
  fill(1, {"carol", "@alice", "bob"});
  EXPECT_FALSE(list(1)->hasView());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Showing the window is not enough to make the list's view as long as another tab is selected.
  EXPECT_FALSE(list(1)->hasView());

  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  ASSERT_TRUE(list(1)->hasView());
  EXPECT_TRUE(list(1)->view()->isVisible());
  EXPECT_EQ(list(1)->view()->geometry(), QRect(QPoint(0, 0), list(1)->size()));
  EXPECT_EQ(list(1)->view()->model()->rowCount(), 3);
  EXPECT_EQ(list(1)->view()->focusPolicy(), Qt::NoFocus);
  QTest::mousePress(list(1)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(list(1)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(list_filter.presses, 1);
  // The press near the top left lands on the first row and selects it. That row is "@alice",
  // although "carol" was added first, because entries are inserted in sorted order.
  EXPECT_EQ(list(1)->currentSelection(), 0);
  EXPECT_EQ(list(1)->textAt(0), "@alice");
}

}  // namespace
