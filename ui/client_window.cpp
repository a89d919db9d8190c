#include "ui/client_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "client/alerts.h"
#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/connection.h"
#include "client/conversation_log.h"
#include "client/message_hold.h"
#include "client/session_model.h"
#include "platform/gesture.h"
#include "platform/line_edit.h"
#include "platform/list_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "platform/wait_cursor.h"
#include "resources/resources.h"
#include "ui/chat_window.h"
#include "ui/client_controls.h"
#include "ui/client_keys.h"
#include "ui/client_routes.h"
#include "ui/client_widgets.h"
#include "ui/commands.h"
#include "ui/input_keys.h"
#include "ui/input_line.h"
#include "ui/layout.h"
#include "ui/message_view.h"
#include "ui/chat_screens.h"
#include "ui/session_view.h"
#include "ui/tab_menu.h"

namespace {

constexpr char16_t kFailedToConnect[] = u"FAILED TO CONNECT";
constexpr char16_t kFailedToReconnect[] = u"FAILED TO RECONNECT";

void post_application_quit(int exit_code) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [exit_code] { QCoreApplication::exit(exit_code); },
      Qt::QueuedConnection);
}

void place(QWidget* widget, const LayoutRect& rect) {
  if (widget != nullptr) widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

void copy_profile_file(const QString& profile_file) {
  char16_t* out = client_state().profile_file;
  const int length = std::min<int>(static_cast<int>(profile_file.size()), kStateTextSize - 1);
  std::copy_n(profile_file.utf16(), length, out);
  out[length] = u'\0';
}

// The wait cursor, keeping the cursor it replaces.
void show_busy() {
  std::optional<QCursor>& saved = client_widgets().saved_cursor;
  if (saved) return;
  const QCursor* shown = QGuiApplication::overrideCursor();
  saved = shown != nullptr ? *shown : QCursor();
  wait_cursor_set();
}

void show_idle() {
  std::optional<QCursor>& saved = client_widgets().saved_cursor;
  if (!saved) return;
  wait_cursor_restore();
  saved.reset();
}

}  // namespace

ClientWindow::ClientWindow(const QString& profile_file, QuitRequest quit, QWidget* parent)
    : QWidget(parent), quit_(quit ? std::move(quit) : QuitRequest(post_application_quit)) {
  resize(360, 640);
  client_messages_install([this](int message, intptr_t wparam, intptr_t lparam) {
    return clientMessage(message, wparam, lparam);
  });
  ClientState& state = client_state();
  state.dpi_x = screen_dpi_x();
  state.dpi_y = screen_dpi_y();
  copy_profile_file(profile_file);
  // Before the first channel tab, so that every nick list gets the tap-and-hold menu.
  nick_menu_install(this);
  client_widgets().window = this;
  session_view_attach(this, session_model(),
                      [this](const QString& name, int kind) { createChatWindow(name, kind); });
  alert_rule_attach(session_model(), this, this);
  conversation_log_attach(session_model(), this);
  started_ = client_start(this, chat_screens()) == 0;
  if (!started_) quit_(0);
  layoutChildren();
  focusInputLine();
}

ClientWindow::~ClientWindow() {
  client_widgets().nick_list_made = nullptr;
  shutdownAndQuit();
  client_messages_install(nullptr);
}

void ClientWindow::command(int id) {
  if (!started_ || shut_down_) return;
  if (id == CMD_CANCEL_CONNECT) {
    client_cancel_flow();
    return;
  }
  route_command(this, id);
  focusInputLine();
}

// Whatever a command, menu or dialog did, typing goes on where it was: in the input line, its
// draft and caret untouched.
void ClientWindow::focusInputLine() {
  if (!shut_down_) client_focus_input_line();
}

// A right-click or a tap and hold opens the menu of the tab under the pointer; beside the tabs it
// does nothing. Closing at once, as the handheld's bar did, took a channel away on a slip of the
// pen.
void ClientWindow::tabMenuRequested(const QPoint& pos) {
  TabControl* tabs = client_widgets().tab_control;
  if (!started_ || shut_down_ || tabs == nullptr) return;
  const int index = tabs->tabAt(pos);
  if (index < 0) return;
  tab_menu_show(this, tabs, index, tabs->mapToGlobal(pos));
  focusInputLine();
}

// Keys that reach the window itself were typed while the focus was elsewhere (nowhere, or in a
// control that has no use for them): they belong to the input line.
void ClientWindow::keyPressEvent(QKeyEvent* event) {
  LineEdit* input = client_widgets().input_line;
  // A key that the input line itself left alone comes up here: it ends here.
  if (input == nullptr || focusWidget() == input || forwarding_key_ || !input->isEnabled() ||
      shut_down_) {
    QWidget::keyPressEvent(event);
    return;
  }
  focusInputLine();
  forwarding_key_ = true;
  QCoreApplication::sendEvent(input, event);
  forwarding_key_ = false;
}

intptr_t ClientWindow::clientMessage(int message, intptr_t wparam, intptr_t /*lparam*/) {
  switch (message) {
    case UM_QUIT:
      quitWhenIdle();
      break;
    case UM_BUSY:
      show_busy();
      break;
    case UM_IDLE:
      show_idle();
      break;
    case UM_DISCONNECT:
    case UM_CONNECT:
    case UM_RECONNECT:
      return connectionMessage(message, wparam);
    default:
      break;
  }
  return 0;
}

namespace {

// A message of the receive thread names the connection (UM_DISCONNECT, UM_RECONNECT) or the
// state (UM_CONNECT) it was sent about; a flow of the user's that ran first makes it stale.
bool is_stale(int message, FlowStamp stamp) {
  if (stamp == 0) return false;
  if (message == UM_CONNECT) return stamp != client_state_stamp();
  return client_state().connected.load() == 0 || stamp != client_connection_stamp();
}

}  // namespace

// The session machinery is gone after the shutdown (and never came up after a failed start),
// and a close waits only for the flow in progress: nothing may connect again. 1 when the
// message was acted on.
intptr_t ClientWindow::connectionMessage(int message, intptr_t stamp) {
  if (!started_ || shut_down_ || closing_) return 0;
  if (is_stale(message, static_cast<FlowStamp>(stamp))) return 0;
  if (message == UM_DISCONNECT) {
    client_disconnect();
  } else if (message == UM_CONNECT) {
    if (client_connect() != 0)
      chat_view_append_all(client_widgets().tab_control, kFailedToConnect, nullptr, BREAK_PLAIN);
  } else if (client_reconnect(stamp != 0) != 0) {
    chat_view_append_all(client_widgets().tab_control, kFailedToReconnect, nullptr, BREAK_PLAIN);
  }
  return 1;
}

void ClientWindow::quitWhenIdle() {
  closing_ = true;
  client_when_idle([window = QPointer<ClientWindow>(this)] {
    if (window) window->shutdownAndQuit();
  });
  client_stop_flows();
}

void ClientWindow::createChatWindow(const QString& name, int kind) {
  TabControl* tabs = client_widgets().tab_control;
  chat_window_create(this, tabs, name, kind);
}

void ClientWindow::nickDoubleTapped(ListBox* list) {
  if (!started_ || shut_down_) return;
  route_nick_double_tap(this, list);
}

void ClientWindow::adoptControls() {
  client_widgets().nick_list_made = [this](ListBox* list) {
    connect(list, &ListBox::entryDoubleClicked, this, [this, list] { nickDoubleTapped(list); });
  };
  const ClientWidgets& widgets = client_widgets();
  if (TabControl* tabs = widgets.tab_control) {
    connect(tabs, &TabControl::selectionChanging, this, [tabs] { chat_window_show(tabs, 0); });
    connect(tabs, &TabControl::selectionChanged, this, [tabs] { chat_window_show(tabs, 1); });
    connect(tabs, &TabControl::rightClicked, this, &ClientWindow::tabMenuRequested);
    // The hold opens the menu once the pen has rested. The gesture reports right-clicks as well,
    // which the bar already reports itself: only a pen still down counts here.
    connect(watch_hold_gesture(tabs), &HoldGesture::recognized, this,
            [this, tabs = QPointer<TabControl>(tabs)](int result, const QPoint& pos) {
              if (result != GESTURE_CONTEXT_MENU || tabs == nullptr) return;
              const bool held = QGuiApplication::mouseButtons() & Qt::LeftButton;
              if (held) tabMenuRequested(pos);
            });
  }
  if (QPushButton* send = widgets.send_button)
    connect(send, &QPushButton::clicked, this, [this] { command(CMD_SEND); });
  if (QPushButton* close_tab = widgets.close_button)
    connect(close_tab, &QPushButton::clicked, this, [this] { command(CMD_CLOSE_TAB); });
  if (LineEdit* input = widgets.input_line)
    connect(input, &LineEdit::enterPressed, this, [this] { command(CMD_SEND); });
  client_keys_install(this, widgets.input_line, widgets.tab_control);
  input_keys_install(widgets.input_line, widgets.tab_control);
  layoutChildren();
}

void ClientWindow::adoptMenuBar(SoftKeyBar* bar) {
  connect(bar, &SoftKeyBar::command, this, &ClientWindow::command);
  layoutChildren();
}

void ClientWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

// The children share the window above the soft-key bar, as on the handheld, where the window
// ends where the bar begins.
void ClientWindow::layoutChildren() {
  ClientState& state = client_state();
  state.dpi_x = screen_dpi_x();
  state.dpi_y = screen_dpi_y();
  const ClientWidgets& widgets = client_widgets();
  int bar_height = 0;
  if (SoftKeyBar* bar = widgets.menu_bar; bar != nullptr && bar->parentWidget() == this) {
    bar_height = bar->barHeight();
    bar->setGeometry(0, height() - bar_height, width(), bar_height);
  }
  const int tab_row = widgets.tab_control ? widgets.tab_control->rowHeight() : 0;
  client_layout_update(width(), height() - bar_height, tab_row);
  const ClientLayout& layout = widgets.layout;
  place(widgets.input_line, layout.input_rect);
  place(widgets.send_button, layout.send_rect);
  place(widgets.tab_control, layout.tabs_rect);
  place(widgets.tab_list_button, layout.tab_list_rect);
  place(widgets.close_button, layout.close_rect);
  chat_windows_layout(widgets.tab_control);
}

// Inside a flow or a call served for the receive thread the shutdown would pull the session from
// under the flow or wait for a thread that waits for this very call: the close comes once they
// have ended. They are made to end at once (the flow cancelled, the boxes answered), so the
// close is not held up by a server that never answers or a question nobody answers.
void ClientWindow::closeEvent(QCloseEvent* event) {
  if (client_busy()) {
    event->ignore();
    closing_ = true;
    client_when_idle([window = QPointer<ClientWindow>(this)] {
      if (window) window->close();
    });
    client_stop_flows();
    return;
  }
  shutdownAndQuit();
  event->accept();
}

void ClientWindow::shutdownAndQuit() {
  if (!shut_down_) {
    shut_down_ = true;
    client_shutdown();
  }
  quit_(0);
}
