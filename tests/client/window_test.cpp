// The client window on real widgets: its children and their layout, the tab bar's notifications,
// the routing of buttons, Enter, soft keys and double taps, the client window messages, and a
// connect that keeps the window painting while user input waits.
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

QRect rect_of(const LayoutRect& r) { return QRect(r.left, r.top, r.width, r.height); }

}  // namespace

void PrintTo(const QRect& r, std::ostream* out) {
  *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace {

// Counts the paint events that reach a widget while a condition holds.
class PaintCounter : public QObject {
 public:
  PaintCounter(QWidget* widget, std::function<bool()> counting)
      : widget_(widget), counting_(std::move(counting)) {
    widget_->installEventFilter(this);
  }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int paints = 0;

 protected:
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
  void open_connected(const TestProfile& profile = {}) {
    write_profile(profile);
    open_window();
    connect_client();
  }
  TabControl* tabs() const { return client_state().tab_control; }
  void join(const std::string& channel) {
    server_.send_line(":me!u@h JOIN :" + channel);
    ASSERT_TRUE(sync_with_receive_thread());
  }
  QPoint tab_centre(int index) const { return tabs()->tabRect(index).center(); }
};

TEST_F(WindowTest, ChildrenAreCreatedInOrderAtTheirRectangles) {
  write_profile({});
  open_window();
  ClientState& state = client_state();
  const QObjectList children = window_->children();
  const std::vector<QObject*> order = {state.input_line, state.send_button, state.tab_control,
                                       state.close_button, state.sip_control};
  int previous = -1;
  for (QObject* child : order) {
    ASSERT_NE(child, nullptr);
    const int at = static_cast<int>(children.indexOf(child));
    EXPECT_GT(at, previous) << "creation order";
    previous = at;
  }
  EXPECT_EQ(state.send_button->text(), u"Send"_s);
  EXPECT_EQ(state.close_button->text(), u"x"_s);
  EXPECT_NE(qobject_cast<InputPanel*>(state.sip_control.data()), nullptr);
  const int client_height = window_->height() - state.menu_bar->barHeight();
  const ClientLayout expected =
      client_layout_compute(window_->width(), client_height, state.dpi_x, state.dpi_y);
  EXPECT_EQ(state.input_line->geometry(), rect_of(expected.input_rect));
  EXPECT_EQ(state.send_button->geometry(), rect_of(expected.send_rect));
  EXPECT_EQ(state.tab_control->geometry(), rect_of(expected.tabs_rect));
  EXPECT_EQ(state.close_button->geometry(), rect_of(expected.close_rect));
  EXPECT_EQ(state.menu_bar->geometry(),
            QRect(0, client_height, window_->width(), state.menu_bar->barHeight()))
      << "the children end where the soft-key bar begins";
  EXPECT_EQ(tab_names(), QStringList{u".status"_s});
  EXPECT_TRUE(view_of(u".status"_s)->isVisibleTo(window_.get()));
}

TEST_F(WindowTest, InputLineTakesAtMost256TypedCharacters) {
  write_profile({});
  open_window();
  LineEdit* input = client_state().input_line;
  QTest::keyClicks(input, QString(300, u'a'));
  EXPECT_EQ(input->text().size(), 256);
}

TEST_F(WindowTest, ResizeMovesEveryTabsControlsHiddenOnesToo) {
  open_connected();
  join("#c");
  ASSERT_EQ(tabs()->currentSelection(), 0);
  ASSERT_FALSE(view_of(u"#c"_s)->isVisibleTo(window_.get()));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->resize(480, 700);
  const ClientState& state = client_state();
  const ClientLayout expected =
      client_layout_compute(480, 700 - state.menu_bar->barHeight(), state.dpi_x, state.dpi_y);
  EXPECT_EQ(view_of(u"#c"_s)->geometry(), rect_of(expected.view_beside_list_rect));
  EXPECT_EQ(nick_list_of(u"#c"_s)->geometry(), rect_of(expected.nick_list_rect));
  EXPECT_EQ(view_of(u".status"_s)->geometry(), rect_of(expected.view_rect));
  EXPECT_EQ(state.input_line->geometry(), rect_of(expected.input_rect));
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
  ASSERT_TRUE(tabs()->isHighlighted(1));
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  EXPECT_FALSE(tabs()->isHighlighted(1));
  EXPECT_TRUE(view_of(u"#c"_s)->isVisibleTo(window_.get()));
  EXPECT_FALSE(view_of(u".status"_s)->isVisibleTo(window_.get()));
}

TEST_F(WindowTest, RightClickClosesTheSelectedTabWithoutAWordToTheServer) {
  open_connected();
  join("#c");
  const std::size_t sent = server_.texts().size();
  // The status tab is selected: it goes, and lines for it are dropped afterwards.
  QTest::mouseClick(tabs(), Qt::RightButton, {}, tab_centre(1));
  EXPECT_EQ(tab_names(), QStringList{u"#c"_s});
  EXPECT_EQ(tabs()->currentSelection(), -1);
  EXPECT_FALSE(view_of(u"#c"_s)->isVisibleTo(window_.get()));
  server_.send_line(":srv 372 me :- dropped");
  server_.send_line(":a!u@h PRIVMSG #c :still here");
  ASSERT_TRUE(wait_for_line(u"#c"_s, u"a: still here"_s));
  EXPECT_EQ(tab_names(), QStringList{u"#c"_s});
  EXPECT_EQ(server_.texts().size(), sent) << server_.dump();
}

TEST_F(WindowTest, OpenWindowForANameAlreadyThereInAnyCaseChangesNothing) {
  open_connected();
  join("#Chan");
  const char16_t name[] = u"#cHAN";
  client_send_message(UM_OPEN_WINDOW, 1, reinterpret_cast<intptr_t>(name));
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"#Chan"_s}));
  EXPECT_EQ(tabs()->currentSelection(), 0);
  const char16_t other[] = u"bob";
  client_send_message(UM_OPEN_WINDOW, 0, reinterpret_cast<intptr_t>(other));
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"#Chan"_s, u"bob"_s}));
  EXPECT_EQ(nick_list_of(u"bob"_s), nullptr);
  client_send_message(UM_CLOSE_WINDOW, 0, reinterpret_cast<intptr_t>(u"#CHAN"));
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"bob"_s}));
}

TEST_F(WindowTest, SendButtonAndEnterSendTheLineToTheSelectedTab) {
  open_connected();
  join("#c");
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  LineEdit* input = client_state().input_line;
  QTest::keyClicks(input, u"hello"_s);
  QTest::mouseClick(client_state().send_button, Qt::LeftButton);
  EXPECT_TRUE(server_.wait_for_line("PRIVMSG #c :hello").has_value()) << server_.dump();
  QTest::keyClicks(input, u"again"_s);
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(server_.wait_for_line("PRIVMSG #c :again").has_value()) << server_.dump();
  EXPECT_EQ(without_stamp(lines_of(u"#c"_s).back()), u"me: again"_s);
}

TEST_F(WindowTest, CloseButtonLeavesTheSelectedChannel) {
  open_connected();
  join("#c");
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  QTest::mouseClick(client_state().close_button, Qt::LeftButton);
  EXPECT_TRUE(server_.wait_for_line("PART #c").has_value()) << server_.dump();
  EXPECT_EQ(tab_names(), QStringList{u".status"_s});
}

TEST_F(WindowTest, DoubleTapOnAMemberOpensAPrivateTab) {
  open_connected();
  join("#c");
  server_.send_line(":srv 353 me = #c :@bob");
  ASSERT_TRUE(sync_with_receive_thread());
  QTest::mouseClick(tabs(), Qt::LeftButton, {}, tab_centre(1));
  ListBox* list = nick_list_of(u"#c"_s);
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
  QTest::mouseClick(client_state().menu_bar->key(0), Qt::LeftButton);  // Connect
  ASSERT_TRUE(spin_until([&] { return connected(); }));
  ASSERT_EQ(menu_bar_id(), kOnlineMenuBar);
  QTest::mouseClick(client_state().menu_bar->key(0), Qt::LeftButton);  // Disconnect
  ASSERT_TRUE(spin_until([&] { return !connected(); }));
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_TRUE(server_.wait_for_line("QUIT :bye now").has_value());
}

TEST_F(WindowTest, MenuBarOfNoResourceLeavesNone) {
  QWidget parent;
  EXPECT_EQ(menu_bar_create(&parent, 999), nullptr);
  EXPECT_EQ(client_state().menu_bar, nullptr);
}

TEST_F(WindowTest, DestroyingTheChildrenLeavesNoChatWindowBehind) {
  open_connected();
  for (const char* channel : {"#a", "#b", "#c"}) join(channel);
  server_.send_line(":x!u@h PRIVMSG me :hi");
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_EQ(tabs()->itemCount(), 5);
  client_controls_destroy();
  EXPECT_TRUE(window_->findChildren<ChatView*>().isEmpty());
  EXPECT_TRUE(window_->findChildren<ListBox*>().isEmpty());
  EXPECT_TRUE(window_->findChildren<LineEdit*>().isEmpty());
  EXPECT_EQ(client_state().tab_control, nullptr);
  EXPECT_EQ(client_state().send_button, nullptr);
  EXPECT_EQ(client_state().close_button, nullptr);
  EXPECT_EQ(client_state().sip_control, nullptr);
}

TEST_F(WindowTest, QuitMessageShutsDownOnce) {
  open_connected();
  client_send_message(UM_QUIT);
  EXPECT_EQ(quit_requests_, 1);
  EXPECT_FALSE(connected());
  EXPECT_TRUE(server_.wait_for_line("QUIT :bye now").has_value());
  client_send_message(UM_CONNECT);  // nothing connects again after the shutdown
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
  QPointer<QPushButton> connect_key = client_state().menu_bar->key(0);
  bool timer_ran_while_connecting = false;
  bool wait_cursor_shown = false;
  QTimer::singleShot(0, [&] {
    timer_ran_while_connecting = !connected() && !server_.wait_for_line("JOIN", 0ms);
    wait_cursor_shown = QGuiApplication::overrideCursor() != nullptr &&
                        QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    if (connect_key) QTest::mouseClick(connect_key, Qt::LeftButton);
    QTest::keyClicks(client_state().input_line, u"typed"_s);
  });
  QTimer::singleShot(300, [&] { window_->update(); });
  PaintCounter painting(window_.get(), [&] { return !connected(); });
  const auto started = std::chrono::steady_clock::now();
  client_send_message(UM_CONNECT);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s - 50ms);
  EXPECT_TRUE(timer_ran_while_connecting);
  EXPECT_TRUE(wait_cursor_shown);
  EXPECT_GT(painting.paints, 0) << "the window repainted during the wait";
  spin_for(200);
  EXPECT_TRUE(connected());
  EXPECT_TRUE(server_.wait_for_line("JOIN :#c").has_value());
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(lines_of(u".status"_s), QStringList{u"CONNECTED"_s}) << "the click did nothing";
  EXPECT_TRUE(client_state().input_line->text().isEmpty()) << "typing was not acted on";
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
  EXPECT_EQ(quit_requests_, 0) << "not inside the flow";
  ASSERT_TRUE(spin_until([&] { return quit_requests_ == 1; }));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the join delay was waited out";
  EXPECT_TRUE(server_.wait_for_line("QUIT :bye now")) << "registered, so told" << server_.dump();
  EXPECT_FALSE(server_.wait_for_line("JOIN", 0ms)) << server_.dump();
}
