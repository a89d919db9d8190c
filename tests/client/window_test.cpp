// The client window on real widgets: its children and their layout, the tab bar's notifications,
// the routing of buttons, Enter, soft keys and double taps, the client window messages, and a
// connect that keeps the window painting while user input waits.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTest>
#include <QTimer>

#include "client/session_model.h"
#include <chrono>
#include <ostream>

#include "client/connection.h"
#include "platform/chat_view.h"
#include "platform/input_panel.h"
#include "platform/line_edit.h"
#include "platform/list_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "qt_test_support.h"
#include "session_fixture.h"
#include "ui/chat_window.h"
#include "ui/client_controls.h"
#include "ui/layout.h"
#include "ui/session_text.h"
#include "ui/tab_list.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// LayoutRect carries a position and a size, as QRect's four-number constructor expects, so the
// values go over unchanged. Comparing whole rectangles also avoids QRect::right() and bottom(),
// which lie one pixel short of left plus width and top plus height.
QRect rect_of(const LayoutRect& r) { return QRect(r.left, r.top, r.width, r.height); }

}  // namespace

// GoogleTest finds this overload by argument-dependent lookup, which for QRect searches the global
// namespace and ignores an unnamed one inside it. Hence the unnamed namespace is closed before it
// and opened again after it.
void PrintTo(const QRect& r, std::ostream* out) {
  *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace {

// Counts the paint events that reach a widget while a condition holds.
class PaintCounter : public QObject {
 public:
  // The counter works as an event filter on the widget, so it sees each event before the widget
  // does. It keeps a bare pointer that the destructor uses again, so the widget must outlive the
  // counter, and so must whatever the condition captures by reference.
  PaintCounter(QWidget* widget, std::function<bool()> counting)
      : widget_(widget), counting_(std::move(counting)) {
    widget_->installEventFilter(this);
  }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int paints = 0;

 protected:
  // The condition is asked at the moment a paint event arrives, not when the counter is made.
  // Returning false passes the event on; returning true would swallow it and the widget would not
  // paint.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && counting_()) ++paints;
    return false;
  }

 private:
  QWidget* widget_;
  std::function<bool()> counting_;
};

}  // namespace

class WindowTest : public SessionTest {
 protected:
  // The default profile has the nick "me", no channels and no join delay, so ".status" is the only
  // tab until a test adds another.
  void open_connected(const TestProfile& profile = {}) {
    write_profile(profile);
    open_window();
    connect_client();
  }
  // Looked up at each call instead of being kept, because the tab control is gone once the
  // children are destroyed, and the pointer is null from then on.
  TabControl* tabs() const { return client_widgets().tab_control; }
  // The server announces a join that the client never asked for, which is enough for the client to
  // open the tab. Waiting for the sync line afterwards guarantees that the JOIN has been
  // dispatched when this returns. The new tab is added without being selected.
  void join(const std::string& channel) {
    server_.send_line(":me!u@h JOIN :" + channel);
    ASSERT_TRUE(sync_with_receive_thread());
  }
  // The point is in the tab bar's own coordinates, which is what QTest's mouse functions expect
  // for the widget they are given.
  QPoint tab_centre(int index) const { return tabs()->tabRect(index).center(); }
  // What the client sent from line before on: a marker line sent after the action shows that
  // everything the action sent has arrived.
  std::vector<std::string> sent_since(std::size_t before) {
    session_send(IRC_SEND_RAW, {"MARK"});
    // The search starts at before, an index into the server's lines that the test takes ahead of
    // its action. A marker left by an earlier call therefore cannot end the range too soon.
    const auto mark = server_.wait_for_line("MARK", 5s, before);
    // A lost marker yields one odd line and not an empty list, so a test that expects nothing to
    // be sent fails here instead of passing by accident.
    if (!mark) return {"(the marker never arrived)"};
    const std::vector<std::string> texts = server_.texts();
    return {texts.begin() + static_cast<std::ptrdiff_t>(before),
            texts.begin() + static_cast<std::ptrdiff_t>(*mark)};
  }
};

TEST_F(WindowTest, ChildrenAreCreatedInOrderAtTheirRectangles) {
  write_profile({});
  open_window();
  const ClientState& state = client_state();
  const ClientWidgets& widgets = client_widgets();
  const QObjectList children = window_->children();
  const std::vector<QObject*> order = {widgets.input_line,      widgets.send_button,
                                       widgets.tab_control,     widgets.tab_list_button,
                                       widgets.close_button,    widgets.sip_control};
  // QObject lists children in the order they were added, so rising indices show the creation
  // order. Other children may sit between these six. Starting at -1 accepts index 0 for the first
  // one, while a widget that is not a child of the window gets -1 from indexOf and always fails
  // the comparison.
  int previous = -1;
  for (QObject* child : order) {
    ASSERT_NE(child, nullptr);
    const int at = static_cast<int>(children.indexOf(child));
    EXPECT_GT(at, previous) << "creation order";
    previous = at;
  }
  EXPECT_EQ(widgets.send_button->text(), u"Send"_s);
  EXPECT_EQ(widgets.close_button->text(), u"x"_s);
  EXPECT_NE(qobject_cast<InputPanel*>(widgets.sip_control.data()), nullptr);
  // The layout is computed for the area above the soft-key bar, so the bar's height comes off the
  // window's before the rectangles are worked out.
  const int client_height = window_->height() - widgets.menu_bar->barHeight();
  // Expected rectangles come from the layout function with the current dpi and the tab row's own
  // height, not from fixed pixel numbers, so the test holds for whatever screen and font it runs
  // on.
  const ClientLayout expected = client_layout_compute(window_->width(), client_height, state.dpi_x,
                                                      state.dpi_y,
                                                      widgets.tab_control->rowHeight());
  EXPECT_EQ(widgets.input_line->geometry(), rect_of(expected.input_rect));
  EXPECT_EQ(widgets.send_button->geometry(), rect_of(expected.send_rect));
  EXPECT_EQ(widgets.tab_control->geometry(), rect_of(expected.tabs_rect));
  EXPECT_EQ(widgets.tab_list_button->geometry(), rect_of(expected.tab_list_rect));
  EXPECT_EQ(widgets.close_button->geometry(), rect_of(expected.close_rect));
  EXPECT_EQ(widgets.menu_bar->geometry(),
            QRect(0, client_height, window_->width(), widgets.menu_bar->barHeight()))
      << "the children end where the soft-key bar begins";
  EXPECT_EQ(tab_names(), QStringList{u".status"_s});
  EXPECT_TRUE(view_of(u".status"_s)->isVisibleTo(window_.get()));
}

TEST_F(WindowTest, InputLineTakesAtMost256TypedCharacters) {
  write_profile({});
  open_window();
  LineEdit* input = client_widgets().input_line;
  // 300 key presses overshoot the limit by 44, and those must be dropped. They go in as key events
  // because the limit under test is the one on typing.
  QTest::keyClicks(input, QString(300, u'a'));
  EXPECT_EQ(input->text().size(), 256);
}

TEST_F(WindowTest, ResizeMovesEveryTabsControlsHiddenOnesToo) {
  open_connected();
  join("#c");
  // The case needs a hidden channel tab: "#c" is joined but ".status" stays selected, so the
  // controls of "#c" exist without being visible when the resize comes.
  ASSERT_EQ(tabs()->currentSelection(), 0);
  ASSERT_FALSE(view_of(u"#c"_s)->isVisibleTo(window_.get()));
  // Qt holds back the resize event of a hidden widget until it is shown. The window must be on
  // screen first for resize() to move the children at once.
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->resize(480, 700);
  const ClientState& state = client_state();
  const ClientWidgets& widgets = client_widgets();
  const ClientLayout expected = client_layout_compute(480, 700 - widgets.menu_bar->barHeight(),
                                                      state.dpi_x, state.dpi_y,
                                                      widgets.tab_control->rowHeight());
  // A channel's view shares its space with the nick list and gets the narrower rectangle, while
  // ".status" has no list and takes the full one. The view of "#c" is checked while still hidden,
  // which shows that the resize itself moved it and not the later selection.
  EXPECT_EQ(view_of(u"#c"_s)->geometry(), rect_of(expected.view_beside_list_rect));
  EXPECT_EQ(nick_list_of(u"#c"_s)->geometry(), rect_of(expected.nick_list_rect));
  EXPECT_EQ(view_of(u".status"_s)->geometry(), rect_of(expected.view_rect));
  EXPECT_EQ(widgets.input_line->geometry(), rect_of(expected.input_rect));
  // Selecting it later shows it in place.
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  EXPECT_EQ(tabs()->currentSelection(), 1);
  EXPECT_TRUE(view_of(u"#c"_s)->isVisibleTo(window_.get()));
  EXPECT_TRUE(nick_list_of(u"#c"_s)->isVisibleTo(window_.get()));
  EXPECT_FALSE(view_of(u".status"_s)->isVisibleTo(window_.get()));
  EXPECT_EQ(view_of(u"#c"_s)->geometry(), rect_of(expected.view_beside_list_rect));
}

TEST_F(WindowTest, TappingATabShowsItAndRemovesItsHighlight) {
  open_connected();
  join("#c");
  server_.send_line(":a!u@h PRIVMSG #c :unseen");
  ASSERT_TRUE(sync_with_receive_thread());
  // Without this the test would prove nothing: the message to the unselected "#c" must have
  // highlighted tab 1 before the tap can remove the highlight.
  ASSERT_TRUE(tabs()->isHighlighted(1));
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  EXPECT_FALSE(tabs()->isHighlighted(1));
  EXPECT_TRUE(view_of(u"#c"_s)->isVisibleTo(window_.get()));
  EXPECT_FALSE(view_of(u".status"_s)->isVisibleTo(window_.get()));
}

// A right-click used to close the tab at once (the selected one, at first, whatever was under
// the pointer). It opens the menu of the tab under the pointer, whose entries act on that tab.
struct RightClickCase {
  const char* description;
  const char16_t* selected;  // tapped first
  const char16_t* clicked;   // right-clicked, or null: beside the tabs
  QStringList entries;       // the menu shown (empty: none)
  const char16_t* chosen;    // the entry chosen, or null: the menu closed with Escape
  QStringList tabs_after;
  const char16_t* selected_after;
  const char* sent;          // the one line that goes to the server, or null
  const char16_t* emptied;   // the tab whose view Clear empties, or null
  const char16_t* copied;    // what Copy Name put on the clipboard, or null
};

// GoogleTest prints a case's parameter through this; without it a failure would show the raw bytes
// of the struct.
void PrintTo(const RightClickCase& c, std::ostream* out) { *out << c.description; }

// The "-" stands for a separator, which when_menu_shows records in that form because a separator
// has no useful text of its own.
const QStringList kTabEntries{u"Close"_s, u"Clear"_s, u"-"_s, u"Copy Name"_s};
const QStringList kStatusEntries{u"Disconnect"_s, u"Clear"_s};
const QStringList kAllTabs{u".status"_s, u"#a"_s, u"#b"_s, u"bob"_s};

class TabRightClick : public WindowTest, public ::testing::WithParamInterface<RightClickCase> {
 protected:
  // Names are turned into indices at the moment of the call, because closing a tab shifts those
  // after it: with "#a" closed, "bob" moves from index 3 to index 2. A name without a tab gives
  // -1.
  int index_of(const char16_t* name) const {
    return static_cast<int>(tab_names().indexOf(QString::fromUtf16(name)));
  }
};

// The menu runs its own event loop: a timer answers it, clicking the entry as the pen would.
void when_menu_shows(QStringList& entries, const char16_t* chosen, bool& shown) {
  auto* poll = new QTimer;
  // Nothing signals the test when a popup appears, so the timer looks for one every 20 ms, and it
  // keeps firing inside the menu's own event loop.
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, &entries, chosen, &shown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    // Stopped before anything is clicked, since handling the click may serve events again, and
    // another tick would then record the entries twice. The timer is deleted later because this
    // code runs inside its own signal.
    poll->stop();
    poll->deleteLater();
    shown = true;
    QAction* pick = nullptr;
    for (QAction* action : menu->actions()) {
      entries << (action->isSeparator() ? u"-"_s : action->text());
      if (chosen != nullptr && action->text() == QString::fromUtf16(chosen)) pick = action;
    }
    // Reached both when the case wants no choice and when the wanted entry is missing. Escape
    // closes the menu either way, so its event loop ends and the test fails on its checks instead
    // of hanging.
    if (pick == nullptr) {
      QTest::keyClick(menu, Qt::Key_Escape);
      return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
  });
  poll->start();
  // Gives up after two seconds, for cases in which no menu comes. With the timer as context
  // object, the callback is dropped if the timer has already been deleted.
  QTimer::singleShot(2000, poll, [poll] { poll->stop(); });
}

TEST_P(TabRightClick, OpensTheMenuOfTheTabUnderThePointer) {
  const RightClickCase& c = GetParam();
  open_connected();
  join("#a");
  join("#b");
  // Both channels get text so that Clear has something to remove and the other view has something
  // to keep. "bob" is opened locally further down and receives none.
  for (const char* channel : {"#a", "#b"}) server_.send_line(std::string(":a!u@h PRIVMSG ") + channel + " :hello");
  ASSERT_TRUE(sync_with_receive_thread());
  session_model().open(u"bob", ConversationKind::Private);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(index_of(c.selected)));
  ASSERT_EQ(tabs()->currentSelection(), index_of(c.selected));
  // A known text on the clipboard lets the final check tell a copied name from a clipboard that
  // was left alone.
  QApplication::clipboard()->setText(u"on the clipboard"_s);
  const QString emptied = c.emptied != nullptr ? QString::fromUtf16(c.emptied) : QString();
  // Remembers which views hold text before the menu is used. A view that was empty from the start
  // would look cleared, so only these are compared afterwards.
  QStringList had_text;
  for (const QString& name : tab_names())
    if (!view_of(name)->text().isEmpty()) had_text << name;
  if (c.emptied != nullptr) {
    ASSERT_TRUE(had_text.contains(emptied));
  }
  const std::size_t before = server_.texts().size();
  QStringList entries;
  bool shown = false;
  when_menu_shows(entries, c.chosen, shown);
  // For the case without a tab, the point lies two pixels from the bar's right edge at half its
  // height. The assertion after it makes sure that no tab reaches that far.
  QPoint at = c.clicked != nullptr ? tab_centre(index_of(c.clicked))
                                   : QPoint(tabs()->width() - 2, tabs()->height() / 2);
  ASSERT_TRUE(c.clicked != nullptr || tabs()->tabAt(at) < 0) << "the point lies beside the tabs";
  QTest::mouseClick(tabs(), Qt::RightButton, {}, at);
  // Only cases that expect a menu wait for one. Where none is expected, the pause that follows
  // gives an unwanted menu time to appear and be recorded in entries, which must stay empty.
  if (!c.entries.isEmpty()) {
    ASSERT_TRUE(spin_until([&] { return shown; }));
  }
  spin_for(100);
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(tab_names(), c.tabs_after);
  EXPECT_EQ(tabs()->currentSelection(), index_of(c.selected_after));
  EXPECT_TRUE(view_of(QString::fromUtf16(c.selected_after))->isVisibleTo(window_.get()));
  const std::vector<std::string> sent = sent_since(before);
  if (c.sent != nullptr) {
    EXPECT_EQ(sent, std::vector<std::string>{c.sent}) << server_.dump();
  } else {
    EXPECT_TRUE(sent.empty()) << server_.dump();
  }
  // A closed tab has no view left and is skipped. For the others, being empty must coincide with
  // being the tab that Clear was chosen for. When the case clears nothing, emptied is a null
  // string that matches no name, so each remaining view must still have its text.
  for (const QString& name : had_text) {
    if (c.tabs_after.contains(name)) {
      EXPECT_EQ(view_of(name)->text().isEmpty(), name == emptied) << name.toStdString();
    }
  }
  EXPECT_EQ(QApplication::clipboard()->text(),
            c.copied != nullptr ? QString::fromUtf16(c.copied) : u"on the clipboard"_s);
  EXPECT_EQ(window_->focusWidget(), client_widgets().input_line.data());
}

// The Close cases cover the ways the selection can be affected. With "bob" selected at index 3,
// closing "#a" leaves "bob" selected at index 2, so the selection follows the tab and not the
// number. Closing the selected "#b" moves the selection to its left neighbour "#a". A private tab
// closes without a line to the server, as there is no channel to leave.
INSTANTIATE_TEST_SUITE_P(
    Tabs, TabRightClick,
    ::testing::Values(
        RightClickCase{"CloseOnAChannelBesideTheSelectedOnePartsItAndTheSelectionStays", u"#a", u"#b",
                       kTabEntries, u"Close", {u".status"_s, u"#a"_s, u"bob"_s}, u"#a",
                       "PART #b :see you", nullptr, nullptr},
        RightClickCase{"CloseOnAChannelBeforeTheSelectedOneKeepsTheSelectedTabSelected", u"bob", u"#a",
                       kTabEntries, u"Close", {u".status"_s, u"#b"_s, u"bob"_s}, u"bob",
                       "PART #a :see you", nullptr, nullptr},
        RightClickCase{"CloseOnTheSelectedChannelPartsItAsItsCloseButton", u"#b", u"#b", kTabEntries,
                       u"Close", {u".status"_s, u"#a"_s, u"bob"_s}, u"#a", "PART #b :see you",
                       nullptr, nullptr},
        RightClickCase{"CloseOnAPrivateTabSendsNothing", u".status", u"bob", kTabEntries, u"Close",
                       {u".status"_s, u"#a"_s, u"#b"_s}, u".status", nullptr, nullptr, nullptr},
        RightClickCase{"ClearEmptiesThatTabOnly", u"#a", u"#b", kTabEntries, u"Clear", kAllTabs,
                       u"#a", nullptr, u"#b", nullptr},
        RightClickCase{"CopyNamePutsTheNameOnTheClipboard", u"#a", u"bob", kTabEntries,
                       u"Copy Name", kAllTabs, u"#a", nullptr, nullptr, u"bob"},
        RightClickCase{"EscapeDoesNothing", u"#a", u"#b", kTabEntries, nullptr, kAllTabs, u"#a",
                       nullptr, nullptr, nullptr},
        RightClickCase{"StatusTabOffersDisconnectAndClear", u"#a", u".status", kStatusEntries,
                       u"Clear", kAllTabs, u"#a", nullptr, u".status", nullptr},
        RightClickCase{"BesideTheTabsNoMenu", u"#b", nullptr, {}, nullptr, kAllTabs, u"#b",
                       nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(WindowTest, DisconnectFromTheStatusTabsMenu) {
  open_connected();
  join("#a");
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const std::size_t before = server_.texts().size();
  QStringList entries;
  bool shown = false;
  when_menu_shows(entries, u"Disconnect", shown);
  QTest::mouseClick(tabs(), Qt::RightButton, {}, tab_centre(0));
  // Both conditions are needed: shown proves that the menu was answered, and the connected flag
  // drops only as the disconnect takes effect.
  ASSERT_TRUE(spin_until([&] { return shown && client_state().connected.load() == 0; }));
  EXPECT_EQ(entries, kStatusEntries);
  const auto quit = server_.wait_for_line("QUIT", 5s, before);
  EXPECT_TRUE(quit.has_value()) << server_.dump();
  // Disconnecting keeps the channel's tab, so its text can still be read offline.
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"#a"_s}));
}

// A tapped button used to keep the focus, so that the next typed blank pressed it again; and the
// focus moved to the input line by Qt selected the whole draft.
struct FocusCase {
  const char* description;
  bool connected;                     // and in the channel #c, whose tab is selected
  // A function and not a pointer, because the cases are built before any window exists; the widget
  // is looked up once the test has opened one.
  std::function<QWidget*()> control;  // tapped with the pen
  const char16_t* after;              // the input line after " ok" is typed
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.description; }

class TapKeepsTyping : public WindowTest, public ::testing::WithParamInterface<FocusCase> {};

// The caret position makes each way of going wrong visible. With "draft" and the caret at 2,
// typing " ok" must give "dr okaft". A selected draft would be replaced, leaving " ok", and a
// focus left on the button would send the blank there. For the send button " ok" is the right
// result, since the draft has been sent and the line emptied.
TEST_P(TapKeepsTyping, InTheInputLineWithItsDraftAndCaret) {
  const FocusCase& c = GetParam();
  write_profile({});
  open_window();
  if (c.connected) {
    connect_client();
    join("#c");
  }
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  LineEdit* input = client_widgets().input_line;
  // Selects the last tab: "#c" when connected, and ".status", the only one, when offline.
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(tabs()->itemCount() - 1));
  QTest::mouseClick(input, Qt::LeftButton);
  QTest::keyClicks(input, u"draft"_s);
  input->setCursorPosition(2);
  QWidget* control = c.control();
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control, Qt::LeftButton);
  spin_for(50);
  EXPECT_EQ(window_->focusWidget(), input);
  EXPECT_FALSE(input->hasSelectedText());
  // Typed where the keys go: the window's focus.
  QWidget* focus = window_->focusWidget();
  QTest::keyClicks(focus != nullptr ? focus : window_.get(), u" ok"_s);
  EXPECT_EQ(input->text(), QString::fromUtf16(c.after));
}

// The first soft key appears twice because its command depends on the connection: Connect while
// offline, Disconnect while online. For the tab bar the tap lands in the middle of the widget,
// QTest's default position.
INSTANTIATE_TEST_SUITE_P(
    Controls, TapKeepsTyping,
    ::testing::Values(
        FocusCase{"CloseButton", true, [] { return client_widgets().close_button.data(); },
                  u"dr okaft"},
        FocusCase{"SendButton", true, [] { return client_widgets().send_button.data(); }, u" ok"},
        FocusCase{"ConnectKey", false, [] { return client_widgets().menu_bar->key(0); },
                  u"dr okaft"},
        FocusCase{"DisconnectKey", true, [] { return client_widgets().menu_bar->key(0); },
                  u"dr okaft"},
        FocusCase{"TabBar", true, [] { return client_widgets().tab_control.data(); }, u"dr okaft"},
        FocusCase{"NickList", true, [] {
          ChatWindow* chat = nullptr;
          // Index 1 is "#c", the first tab after ".status", and chat_window_get reports success
          // with 0. A failure returns null, which the test's assertion catches before the tap.
          // Both returns are cast so that the lambda has a single return type.
          if (chat_window_get(client_widgets().tab_control, 1, &chat) != 0) return static_cast<QWidget*>(nullptr);
          return static_cast<QWidget*>(chat_window_nick_list(chat));
        }, u"dr okaft"}),
    [](const auto& info) { return std::string(info.param.description); });

// Offline there is nothing to disconnect: the entry is greyed, and nothing asks or closes.
TEST_F(WindowTest, RightClickOnTheStatusTabOfflineNeitherAsksNorCloses) {
  write_profile({});
  open_window();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  bool asked = false;
  // Watches half a second for a confirmation dialog, and closes it if one comes so that the test
  // cannot get stuck in it.
  when_modal_shows([&](QWidget* modal) { asked = true; modal->close(); }, 500);
  // Starts as true so that a menu without a Disconnect entry fails the test instead of passing as
  // greyed.
  bool disconnect_enabled = true;
  bool shown = false;
  // The menu is examined here and not through when_menu_shows, because the entry's enabled state
  // has to be read while the menu is open.
  auto* poll = new QTimer(window_.get());
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    poll->stop();
    shown = true;
    for (QAction* action : menu->actions())
      if (action->text() == u"Disconnect"_s) disconnect_enabled = action->isEnabled();
    // Clicks the first entry, Disconnect, although it is greyed. A disabled entry does not close
    // the menu, so Escape follows to end the menu's event loop.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  poll->start();
  QTest::mouseClick(tabs(), Qt::RightButton, {}, tab_centre(0));
  // Longer than the 500 ms during which a dialog is watched for, so that asked is final when it is
  // checked.
  spin_for(600);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(disconnect_enabled);
  EXPECT_FALSE(asked);
  EXPECT_EQ(tab_names(), QStringList{u".status"_s});
  EXPECT_EQ(tabs()->currentSelection(), 0);
}

TEST_F(WindowTest, OpeningAConversationAlreadyThereInAnyCaseChangesNothing) {
  open_connected();
  join("#Chan");
  // "#cHAN" and "#Chan" differ only in case and must find the same conversation: no second tab
  // appears, the first spelling stays, and the selection does not move.
  session_model().open(u"#cHAN", ConversationKind::Channel);
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"#Chan"_s}));
  EXPECT_EQ(tabs()->currentSelection(), 0);
  session_model().open(u"bob", ConversationKind::Private);
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"#Chan"_s, u"bob"_s}));
  // A private conversation has no member list, and null is how the fixture reports that.
  EXPECT_EQ(nick_list_of(u"bob"_s), nullptr);
  session_model().close(u"#CHAN");
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"bob"_s}));
}

TEST_F(WindowTest, SendButtonAndEnterSendTheLineToTheSelectedTab) {
  open_connected();
  join("#c");
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  LineEdit* input = client_widgets().input_line;
  QTest::keyClicks(input, u"hello"_s);
  QTest::mouseClick(client_widgets().send_button, Qt::LeftButton);
  EXPECT_TRUE(server_.wait_for_line("PRIVMSG #c :hello").has_value()) << server_.dump();
  // Typed without clearing the line first, so this also checks that sending emptied it; otherwise
  // the next message would read "helloagain".
  QTest::keyClicks(input, u"again"_s);
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(server_.wait_for_line("PRIVMSG #c :again").has_value()) << server_.dump();
  EXPECT_EQ(without_stamp(lines_of(u"#c"_s).back()), u"me: again"_s);
}

TEST_F(WindowTest, CloseButtonLeavesTheSelectedChannel) {
  open_connected();
  join("#c");
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  QTest::mouseClick(client_widgets().close_button, Qt::LeftButton);
  EXPECT_TRUE(server_.wait_for_line("PART #c").has_value()) << server_.dump();
  // The test sends no PART back from the server, so the tab has to go by the client's own action
  // and not on the server's confirmation.
  EXPECT_EQ(tab_names(), QStringList{u".status"_s});
}

TEST_F(WindowTest, DoubleTapOnAMemberOpensAPrivateTab) {
  open_connected();
  join("#c");
  // A names reply (353) fills the nick list. The "@" marks a channel operator and is not part of
  // the nick, so the private tab opened from this entry must be called "bob".
  server_.send_line(":srv 353 me = #c :@bob");
  ASSERT_TRUE(sync_with_receive_thread());
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  ListBox* list = nick_list_of(u"#c"_s);
  // visualRect answers in coordinates of the viewport, the widget that receives an item view's
  // mouse events, so the clicks go there and not to the list itself.
  const QRect entry = list->visualRect(list->model()->index(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry.center());
  ASSERT_TRUE(spin_until([&] { return tab_names().contains(u"bob"_s); }));
  EXPECT_EQ(tabs()->currentSelection(), 2);
}

TEST_F(WindowTest, SoftKeysFollowTheConnection) {
  write_profile({});
  open_window();
  ASSERT_EQ(menu_bar_id(), kOfflineMenuBar);
  QTest::mouseClick(client_widgets().menu_bar->key(0), Qt::LeftButton);  // Connect
  // Connecting runs after the tap, so the state is waited for. The key is then fetched again from
  // the bar in place, because the same position now means Disconnect.
  ASSERT_TRUE(spin_until([&] { return connected(); }));
  ASSERT_EQ(menu_bar_id(), kOnlineMenuBar);
  QTest::mouseClick(client_widgets().menu_bar->key(0), Qt::LeftButton);  // Disconnect
  ASSERT_TRUE(spin_until([&] { return !connected(); }));
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_TRUE(server_.wait_for_line("QUIT :bye now").has_value());
}

// No client window is opened here: an id without a menu must return null and also leave the shared
// menu_bar pointer null, so that no caller finds a half-made bar.
TEST_F(WindowTest, MenuBarOfNoResourceLeavesNone) {
  QWidget parent;
  EXPECT_EQ(menu_bar_create(&parent, 999), nullptr);
  EXPECT_EQ(client_widgets().menu_bar, nullptr);
}

TEST_F(WindowTest, DestroyingTheChildrenLeavesNoChatWindowBehind) {
  open_connected();
  for (const char* channel : {"#a", "#b", "#c"}) join(channel);
  server_.send_line(":x!u@h PRIVMSG me :hi");
  ASSERT_TRUE(sync_with_receive_thread());
  // Five tabs: ".status", the three channels, and the private tab "x" that the message to "me"
  // opened. Each kind of chat window is thus present when the children are destroyed.
  ASSERT_EQ(tabs()->itemCount(), 5);
  client_controls_destroy();
  // No events are served between the destroy call and these searches, so widgets merely hidden or
  // queued with deleteLater would still be found. The children have to be deleted by the time the
  // call returns.
  EXPECT_TRUE(window_->findChildren<ChatView*>().isEmpty());
  EXPECT_TRUE(window_->findChildren<ListBox*>().isEmpty());
  EXPECT_TRUE(window_->findChildren<LineEdit*>().isEmpty());
  EXPECT_EQ(client_widgets().tab_control, nullptr);
  EXPECT_EQ(client_widgets().send_button, nullptr);
  EXPECT_EQ(client_widgets().close_button, nullptr);
  EXPECT_EQ(client_widgets().tab_list_button, nullptr);
  EXPECT_EQ(client_widgets().sip_control, nullptr);
}

TEST_F(WindowTest, QuitMessageShutsDownOnce) {
  open_connected();
  client_send_message(UM_QUIT);
  // Checked straight after the message, with no waiting: the shutdown, including the drop of the
  // connection, is complete when client_send_message returns.
  EXPECT_EQ(quit_requests_, 1);
  EXPECT_FALSE(connected());
  EXPECT_TRUE(server_.wait_for_line("QUIT :bye now").has_value());
  client_send_message(UM_CONNECT);  // nothing connects again after the shutdown
  // The one connection is the one made by open_connected; a connect after the shutdown would raise
  // the count to 2.
  EXPECT_EQ(server_.connections(), 1);
}

TEST_F(WindowTest, WindowStaysResponsiveWhileAConnectWaitsForItsJoins) {
  TestProfile profile;
  profile.channels = "#c";
  profile.delay = 3000;
  write_profile(profile);
  open_window();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Held in a QPointer because the soft keys change with the connection. If the key is deleted
  // before the timer runs, the pointer turns null and the tap is skipped.
  QPointer<QPushButton> connect_key = client_widgets().menu_bar->key(0);
  bool timer_ran_while_connecting = false;
  bool wait_cursor_shown = false;
  // Queued before the connect starts, so it runs as soon as the connect serves events during its
  // wait. The flags it sets prove that timers still run then, that the client is not yet online
  // and that no JOIN has gone out; the 0 ms wait only looks at what has already arrived.
  QTimer::singleShot(0, [&] {
    timer_ran_while_connecting = !connected() && !server_.wait_for_line("JOIN", 0ms);
    wait_cursor_shown = QGuiApplication::overrideCursor() != nullptr &&
                        QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // Input made in the middle of the connect. The checks at the end expect no second connection
    // and an empty input line, so neither the tap nor the typing may take effect, then or later.
    if (connect_key) QTest::mouseClick(connect_key, Qt::LeftButton);
    QTest::keyClicks(client_widgets().input_line, u"typed"_s);
  });
  // Asks for a repaint 300 ms into the three-second wait. The counter ignores paints once the
  // client is online, so only one handled during the wait satisfies the check.
  QTimer::singleShot(300, [&] { window_->update(); });
  PaintCounter painting(window_.get(), [&] { return !connected(); });
  const auto started = std::chrono::steady_clock::now();
  client_send_message(UM_CONNECT);
  // The join delay must really be waited out inside the call. The 50 ms of slack allow for timers
  // that fire slightly early.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s - 50ms);
  EXPECT_TRUE(timer_ran_while_connecting);
  EXPECT_TRUE(wait_cursor_shown);
  EXPECT_GT(painting.paints, 0) << "the window repainted during the wait";
  // Serves events a little longer, so that a tap or key press that was only postponed would be
  // delivered now and show up in the checks below.
  spin_for(200);
  EXPECT_TRUE(connected());
  EXPECT_TRUE(server_.wait_for_line("JOIN :#c").has_value());
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(lines_of(u".status"_s), QStringList{u"CONNECTED"_s}) << "the click did nothing";
  EXPECT_TRUE(client_widgets().input_line->text().isEmpty()) << "typing was not acted on";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, CloseDuringAConnectEndsTheFlowAtOnceThenTheWindowSayingGoodbye) {
  TestProfile profile;
  profile.channels = "#c";
  profile.delay = 10000;
  write_profile(profile);
  open_window();
  QTimer::singleShot(300, [&] { window_->close(); });
  const auto started = std::chrono::steady_clock::now();
  client_send_message(UM_CONNECT);
  // Closing the window 300 ms into the connect must not shut down underneath the running flow. The
  // flow returns first, and the quit request arrives only once events are served again.
  EXPECT_EQ(quit_requests_, 0) << "not inside the flow";
  ASSERT_TRUE(spin_until([&] { return quit_requests_ == 1; }));
  // Two seconds is far above the 300 ms until the close and far below the ten-second join delay,
  // so passing means that the delay was cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the join delay was waited out";
  EXPECT_TRUE(server_.wait_for_line("QUIT :bye now")) << "registered, so told" << server_.dump();
  // QUIT has been looked for already, and lines on one connection arrive in order, so a JOIN sent
  // before it would be here by now. No further waiting is needed.
  EXPECT_FALSE(server_.wait_for_line("JOIN", 0ms)) << server_.dump();
}

// Keys by desktop convention; none of them sends anything or touches the draft.
struct KeyCase {
  const char* description;
  const char16_t* selected;  // before the key
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char16_t* selected_after;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.description; }

class TabKeys : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TabKeys, SelectTabsFromTheInputLine) {
  const KeyCase& c = GetParam();
  open_connected();
  for (const char* channel : {"#a", "#b", "#c"}) join(channel);
  // Leaves "#b" highlighted, so the cases that end there also check that selecting a tab by key
  // removes the highlight as a tap does.
  server_.send_line(":a!u@h PRIVMSG #b :unseen");
  ASSERT_TRUE(sync_with_receive_thread());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const int from = static_cast<int>(tab_names().indexOf(QString::fromUtf16(c.selected)));
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(from));
  LineEdit* input = client_widgets().input_line;
  QTest::keyClicks(input, u"draft"_s);
  // Counted after the draft is typed and just before the key, so only what the key itself causes
  // can show up as sent.
  const std::size_t before = server_.texts().size();
  QTest::keyClick(input, c.key, c.modifiers);
  const int to = static_cast<int>(tab_names().indexOf(QString::fromUtf16(c.selected_after)));
  EXPECT_EQ(tabs()->currentSelection(), to);
  EXPECT_TRUE(view_of(QString::fromUtf16(c.selected_after))->isVisibleTo(window_.get()));
  // In the Alt+9 case the tab stays the same and its view must remain visible, so the check for a
  // hidden old view applies only when the selection moved.
  if (to != from) {
    EXPECT_FALSE(view_of(QString::fromUtf16(c.selected))->isVisibleTo(window_.get()));
  }
  EXPECT_FALSE(tabs()->isHighlighted(to));
  EXPECT_EQ(input->text(), u"draft"_s);
  EXPECT_EQ(window_->focusWidget(), input);
  EXPECT_TRUE(sent_since(before).empty()) << server_.dump();
}

// The tabs are ".status", "#a", "#b" and "#c" at 0 to 3. Stepping wraps at both ends, from 3 to 0
// and from 0 to 3. Alt with a digit picks that digit less one, so Alt+3 gives index 2, "#b", while
// Alt+9 would need index 8 and is ignored. Shift+Tab is given as Key_Backtab because that is how
// Qt reports it.
INSTANTIATE_TEST_SUITE_P(
    Keys, TabKeys,
    ::testing::Values(
        KeyCase{"CtrlPageDownSelectsTheNextTab", u"#a", Qt::Key_PageDown, Qt::ControlModifier, u"#b"},
        KeyCase{"CtrlPageUpSelectsThePreviousTab", u"#a", Qt::Key_PageUp, Qt::ControlModifier, u".status"},
        KeyCase{"CtrlPageDownOnTheLastTabWrapsToTheFirst", u"#c", Qt::Key_PageDown, Qt::ControlModifier, u".status"},
        KeyCase{"CtrlPageUpOnTheFirstTabWrapsToTheLast", u".status", Qt::Key_PageUp, Qt::ControlModifier, u"#c"},
        KeyCase{"CtrlTabSelectsTheNextTab", u"#b", Qt::Key_Tab, Qt::ControlModifier, u"#c"},
        KeyCase{"CtrlShiftTabSelectsThePreviousTab", u"#b", Qt::Key_Backtab,
                Qt::ControlModifier | Qt::ShiftModifier, u"#a"},
        KeyCase{"Alt1SelectsTheFirstTab", u"#c", Qt::Key_1, Qt::AltModifier, u".status"},
        KeyCase{"Alt3SelectsTheThirdTab", u".status", Qt::Key_3, Qt::AltModifier, u"#b"},
        KeyCase{"Alt9WithFourTabsChangesNothing", u"#a", Qt::Key_9, Qt::AltModifier, u"#a"}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(WindowTest, PageKeysInTheInputLineScrollTheSelectedViewByAPage) {
  open_connected();
  for (int i = 0; i < 200; ++i) server_.send_line(":srv 372 me :- line " + std::to_string(i));
  ASSERT_TRUE(sync_with_receive_thread());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ChatView* view = view_of(u".status"_s);
  LineEdit* input = client_widgets().input_line;
  QTest::keyClicks(input, u"draft"_s);
  view->scrollToBottom();
  spin_for(20);
  const int bottom = view->topLine();
  const int page = view->verticalScrollBar()->pageStep();
  // With more than two pages above the bottom, neither Page Up is cut short at the top. For
  // example, from a top line of 170 with pages of 30 lines, the view goes to 140, then 110, and
  // Page Down brings it back to 140.
  ASSERT_GT(bottom, 2 * page) << "more than two pages of text: " << lines_of(u".status"_s).size()
                              << " lines, " << view->verticalScrollBar()->maximum();
  QTest::keyClick(input, Qt::Key_PageUp);
  EXPECT_EQ(view->topLine(), bottom - page);
  QTest::keyClick(input, Qt::Key_PageUp);
  EXPECT_EQ(view->topLine(), bottom - 2 * page);
  QTest::keyClick(input, Qt::Key_PageDown);
  EXPECT_EQ(view->topLine(), bottom - page);
  EXPECT_EQ(input->text(), u"draft"_s);
  EXPECT_EQ(window_->focusWidget(), input);
}

// Unselected tab labels lost their descenders: the tab row was a fixed 20 design pixels whatever
// the font. Each label must lie whole (ascent and descent, bold when highlighted) in the bar.
void expect_labels_inside(TabControl* bar, const std::string& where) {
  // The style decides where a label goes, so the option is filled in as for painting, with the
  // selected state where it applies, and the style is asked for the text rectangle instead of
  // guessing it from the tab's.
  QStyle* style = bar->style();
  for (int i = 0; i < bar->count(); ++i) {
    QStyleOptionTab option;
    option.initFrom(bar);
    option.shape = bar->shape();
    option.rect = bar->tabRect(i);
    option.text = bar->tabText(i);
    const bool selected = i == bar->currentSelection();
    if (selected) option.state |= QStyle::State_Selected;
    QRect text = style->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
    // Styles may draw unselected tabs lower than the selected one. The shift is added here so that
    // the rectangle checked is the lower one, where descenders are first cut.
    if (!selected)
      text.translate(0, style->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &option, bar));
    // Measured with the weight the label is drawn in, since a bold label needs more width than the
    // same text in the normal weight.
    QFont label_font = bar->font();
    label_font.setBold(bar->isHighlighted(i));
    const QFontMetrics metrics(label_font);
    const std::string name = bar->tabText(i).toStdString() + " " + where;
    EXPECT_GE(text.height(), metrics.height()) << name;
    EXPECT_GE(text.width(), metrics.horizontalAdvance(bar->tabText(i))) << name;
    // The label is centred in its text rectangle: ascent and descent must both lie in the bar.
    const int glyphs_top = text.top() + (text.height() - metrics.height()) / 2;
    EXPECT_GE(glyphs_top, 0) << name;
    // The last pixel row of the text must be a row of the bar. With a text rectangle from 2, 20
    // high, and a font 16 high, the glyphs start at 4 and end at row 19, which fits a bar of 20. A
    // font 18 high would start at 3 and end at row 20, one too far.
    EXPECT_LT(glyphs_top + metrics.height() - 1, bar->height()) << name << ": descenders cut";
  }
}

TEST_F(WindowTest, TabLabelsLieWholeInTheClientWindowsTabRow) {
  open_connected();
  // The names are chosen for their letters: g, j, p, q and y reach below the baseline, and the
  // capital A reaches up, so a row that is too low cuts one of them.
  for (const char* channel : {"#grace", "#jpgqy", "#Ag"}) join(channel);
  server_.send_line(":a!u@h PRIVMSG #jpgqy :unseen");  // a highlighted (bold) label too
  ASSERT_TRUE(sync_with_receive_thread());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ASSERT_TRUE(tabs()->isHighlighted(2));
  expect_labels_inside(tabs(), "in the window");
  // The buttons beside the tabs must take their height from the tab row too, or they would stand
  // out when a larger font makes the row grow.
  EXPECT_EQ(client_widgets().close_button->height(), tabs()->height());
  EXPECT_EQ(client_widgets().tab_list_button->height(), tabs()->height());
}

// The desktop font at 96 and at 192 dpi (its pixel size as that resolution gives it), in the tab
// row that the layout makes at that resolution.
class TabLabelsFit : public ::testing::TestWithParam<int> {};

TEST_P(TabLabelsFit, EveryLabelLiesWholeInTheTabRowOfItsResolution) {
  const int dpi = GetParam();
  QWidget window;
  TabControl bar(&window);
  QFont font = QApplication::font();
  // Converts points, 72 to the inch, into pixels: a 9 point font becomes 12 pixels at 96 dpi and
  // 24 at 192. Setting pixels makes the size independent of the screen the test runs on.
  font.setPixelSize(qRound(font.pointSizeF() * dpi / 72.0));
  bar.setFont(font);
  bar.setPadding(scale_by_dpi(3, dpi), scale_by_dpi(1, dpi));
  int slot = 0;
  for (const char* name : {".status", "#grace", "#jpgqy", "#Ag"})
    bar.insertItem(bar.itemCount(), QString::fromUtf8(name), &slot);
  bar.setHighlighted(2, true);
  // The row height is read last, after the font, padding, tabs and highlight are set, so that it
  // can take them into account. The window is 360 by 600 at 96 dpi and 720 by 1200 at 192.
  const ClientLayout layout =
      client_layout_compute(360 * dpi / 96, 600 * dpi / 96, dpi, dpi, bar.rowHeight());
  bar.setGeometry(rect_of(layout.tabs_rect));
  window.resize(360 * dpi / 96, 600 * dpi / 96);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  expect_labels_inside(&bar, "at " + std::to_string(dpi) + " dpi");
  EXPECT_GE(layout.tabs_rect.height, scale_by_dpi(20, dpi)) << "never below the design's row";
}

INSTANTIATE_TEST_SUITE_P(Dpi, TabLabelsFit, ::testing::Values(96, 192),
                         [](const auto& info) { return std::to_string(info.param) + "Dpi"; });

// With twenty channels at the default size most tabs are out of the bar's view: the list button
// shows that some of them hold unseen text, and any tab is two taps away.
TEST_F(WindowTest, TwentyTabsAreEachTwoTapsAwayAndUnseenTextShows) {
  open_connected();
  // Adding 100 and dropping the first digit pads the number to two places: 1 becomes 101 and then
  // "01", 20 becomes 120 and then "20".
  for (int i = 1; i <= 20; ++i) join("#chan" + std::to_string(100 + i).substr(1));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QPushButton* list = client_widgets().tab_list_button;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text(), u"\u25BE"_s) << "nothing unseen yet";
  const int far = static_cast<int>(tab_names().indexOf(u"#chan18"_s));
  // The rest of the test depends on this tab being scrolled out of view, since the list button's
  // mark is for unseen text that the bar itself does not show.
  ASSERT_FALSE(tabs()->isItemInView(far)) << "the bar cannot show twenty tabs";
  server_.send_line(":a!u@h PRIVMSG #chan18 :unseen");
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_TRUE(spin_until([&] { return list->text() == QString::fromUtf16(kUnseenMark); }))
      << list->text().toStdString();
  EXPECT_FALSE(list->accessibleDescription().isEmpty());

  QTest::mouseClick(list, Qt::LeftButton);  // first tap
  QMenu* menu = nullptr;
  // Unlike the right-click menu, this one does not hold up the click that opens it. mouseClick
  // returns with the menu open, so the test can read and tap it directly, without a timer.
  ASSERT_TRUE(spin_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  const QList<QAction*> entries = menu->actions();
  // Twenty channels and ".status", in the order of the tabs, so far serves as index into both the
  // menu and the bar.
  ASSERT_EQ(entries.size(), 21);
  EXPECT_TRUE(entries[0]->isChecked()) << "the selected tab is checked";
  // The entry with unseen text carries the same mark as the button, and its neighbour without any
  // is checked to have none, so the user can see which tab caused the mark.
  EXPECT_EQ(entries[far]->text(), QString::fromUtf16(kUnseenMark) + u" #chan18"_s);
  EXPECT_EQ(entries[far - 1]->text(), u"#chan17"_s);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entries[far]).center());  // second
  ASSERT_TRUE(spin_until([&] { return tabs()->currentSelection() == far; }));
  EXPECT_TRUE(view_of(u"#chan18"_s)->isVisibleTo(window_.get()));
  EXPECT_FALSE(view_of(u".status"_s)->isVisibleTo(window_.get()));
  EXPECT_FALSE(tabs()->isHighlighted(far));
  EXPECT_TRUE(tabs()->isItemInView(far)) << "the bar scrolled to the selected tab";
  EXPECT_TRUE(spin_until([&] { return list->text() == u"\u25BE"_s; }))
      << list->text().toStdString() << " " << tabs()->highlightedOutOfView();
  EXPECT_EQ(window_->focusWidget(), client_widgets().input_line.data());
}

// The list's menu shows each name as its tab does: formatting codes removed, '&' shown, not
// taken for a mnemonic.
TEST(TabListMenu, ShowsNamesAsTheTabBarDoes) {
  QWidget window;
  TabControl bar(&window);
  int slot = 0;
  bar.insertItem(0, u"#a&b"_s, &slot);
  bar.insertItem(1, u"#\u0002bold\u0002"_s, &slot);
  // Declared after the window and so destroyed before it. A child that is deleted first leaves its
  // parent's list, so the window does not delete the menu a second time.
  std::unique_ptr<QMenu> menu(tab_list_menu(&bar, &window));
  const QList<QAction*> entries = menu->actions();
  ASSERT_EQ(entries.size(), 2);
  // The doubled "&&" is how Qt writes a literal ampersand in a menu text; a single one would
  // underline the b and vanish.
  EXPECT_EQ(entries[0]->text(), u"#a&&b"_s);
  EXPECT_EQ(entries[1]->text(), u"#bold"_s);
  // The qualified call reads the text as QTabBar holds it for painting, bypassing TabControl's own
  // version, so the entry is compared with what the bar really shows.
  EXPECT_EQ(entries[1]->text(), bar.QTabBar::tabText(1));
}

// Keys that reach a control with no use for them, or the window itself, belong to the input line.
TEST_F(WindowTest, KeysTypedOutsideTheInputLineLandInIt) {
  write_profile({});
  open_window();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Each key goes where the window system would deliver it: the focus, else the window.
  const auto type = [&](const QString& text) {
    for (const QChar c : text) {
      // The focus is looked up for each character, because the first one typed on the view should
      // move it to the input line. Fetching it once would send the whole text to the view.
      QWidget* focus = window_->focusWidget();
      QTest::keyClick(focus != nullptr ? focus : window_.get(), c.toLatin1());
    }
  };
  LineEdit* input = client_widgets().input_line;
  view_of(u".status"_s)->setFocus(Qt::MouseFocusReason);  // as a pen press on the view does
  type(u"ok I"_s);
  EXPECT_EQ(input->text(), u"ok I"_s);
  EXPECT_EQ(window_->focusWidget(), input);
  // Without a focus widget the keys go to the window itself, the second way in. The text already
  // there must be continued and not replaced, which is why the selection is checked at the end.
  input->clearFocus();
  ASSERT_EQ(window_->focusWidget(), nullptr);
  type(u" am back"_s);
  EXPECT_EQ(input->text(), u"ok I am back"_s);
  EXPECT_FALSE(input->hasSelectedText());
}

// After a command and its dialog the input line has the focus again, its draft and caret as they
// were and nothing selected.
struct DialogCommand {
  const char* description;
  int id;
};

void PrintTo(const DialogCommand& c, std::ostream* out) { *out << c.description; }

class CommandKeepsTheDraft : public WindowTest, public ::testing::WithParamInterface<DialogCommand> {};

TEST_P(CommandKeepsTheDraft, InTheInputLineAfterItsDialog) {
  open_connected();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  LineEdit* input = client_widgets().input_line;
  QTest::keyClicks(input, u"draft"_s);
  input->setCursorPosition(3);
  // Arranged before the command is given, because a modal dialog runs its own event loop and the
  // command may not return until the dialog is gone.
  answer_next_modal(u"Cancel"_s);  // a dialog without Cancel is closed
  window_->command(GetParam().id);
  spin_for(50);
  EXPECT_EQ(window_->focusWidget(), input);
  EXPECT_EQ(input->text(), u"draft"_s);
  // The caret was put in the middle of the draft on purpose: a line that merely gets the focus
  // back with the caret at an end would pass the text check but not this one.
  EXPECT_EQ(input->cursorPosition(), 3);
  EXPECT_FALSE(input->hasSelectedText());
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandKeepsTheDraft,
                         ::testing::Values(DialogCommand{"About", CMD_ABOUT},
                                           DialogCommand{"Preferences", CMD_PREFERENCES},
                                           DialogCommand{"SetTopic", CMD_SET_TOPIC},
                                           DialogCommand{"OpenPrivate", CMD_OPEN_PRIVATE},
                                           DialogCommand{"JoinChannel", CMD_JOIN_CHANNEL}),
                         [](const auto& info) { return std::string(info.param.description); });

// The children go with the shutdown while the window stays until it is destroyed.
TEST_F(WindowTest, TabKeysAfterTheShutdownDoNothing) {
  open_connected();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  client_send_message(UM_QUIT);
  ASSERT_EQ(quit_requests_, 1);
  ASSERT_EQ(client_widgets().tab_control, nullptr);
  // Each key takes a different way to a child that no longer exists: Ctrl+Tab steps through the
  // tabs, Alt+2 picks one, and a plain letter is meant for the input line. Each must cope with the
  // missing widget.
  QTest::keyClick(window_.get(), Qt::Key_Tab, Qt::ControlModifier);
  QTest::keyClick(window_.get(), Qt::Key_2, Qt::AltModifier);
  QTest::keyClick(window_.get(), Qt::Key_A);
  EXPECT_EQ(client_widgets().tab_control, nullptr);
}
