// ClientScreens: what the session layer asks of the client window itself, and the words both
// sides use for it (soft-key bars, questions).
//
// The connection flows create the client window's children, switch its soft-key bar and put
// errors and questions to the user; the alerts ask the desktop for attention. What the session
// says and is (its lines, conversations and members) reaches the screens through the session
// model's signals instead (client/session_model.h). client/ calls only these two and never a
// screen itself; ui/ implements this one (chat_screens in ui/chat_screens.h) and the client window
// hands it over when it starts the session machinery (client_start).
//
// The controls, bars and message boxes are made on the window thread only.
#pragma once

#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

struct NotificationBubble;
class QObject;
class QString;
class QWidget;
class TabControl;

// The soft-key bar that shows the connection's state (kOfflineMenuBar, kOnlineMenuBar,
// kConnectingMenuBar, kChangedCertificateMenuBar in client/connection.h); None is no bar at all.
// ChangedCertificate is offline with a changed server certificate waiting for the user's word.
enum class ConnectionBar { None, Offline, Online, Connecting, ChangedCertificate };

// The button that Enter presses in a question: the one the box picks itself, or No.
enum class QuestionDefault { Box, No };


// Tab names are compared without regard to case. Results are those of the ui/ functions named
// beside each call: 0 or an index on success, -1 on failure.
class ClientScreens {
 public:
  // The client window's fixed children, and their removal with every chat window
  // (client_controls_create, client_controls_destroy).
  virtual void create_controls(QWidget* window) = 0;
  virtual void destroy_controls() = 0;
  // The tab control of the chat windows, the one the calls below take; null while the controls do
  // not exist.
  virtual TabControl* tabs() = 0;
  // Puts bar at the bottom of the client window in place of the bar shown (menu_bar_switch). The
  // old bar goes only once the current event has been handled: the switch may run inside a click
  // on one of its keys.
  virtual void show_connection_bar(ConnectionBar bar) = 0;
  // The first key of the bar shown, Cancel while ConnectionBar::Connecting is up; null without a
  // bar.
  virtual QObject* cancel_key() = 0;
  // Modal message boxes owned by the client window, answered before the call returns; nothing is
  // shown, and No answered, once that window is gone. An error has an OK button and the program's
  // name as caption; a question has Yes and No, true meaning Yes (a box closed without a button
  // says No). dismiss_messages closes every box shown at the moment as if closed without a
  // button (window_tell_error, window_ask, message_boxes_dismiss). A warning is a question with
  // the warning icon whose Enter says No (window_warn).
  virtual void tell_error(const QString& text) = 0;
  virtual bool ask(const QString& question, const QString& caption, QuestionDefault enter) = 0;
  virtual bool warn(const QString& warning, const QString& caption) = 0;
  virtual void dismiss_messages() = 0;
  // Runs call on the window thread once the events queued there now have been handled; never
  // when the client window is gone by then (window_queue).
  virtual void queue_for_window(std::function<void()> call) = 0;

  // The alerts' calls, from any thread: carried out on the window thread afterwards, and not at
  // all when window is gone by then. The desktop is asked for attention to window for
  // interval_ms; the bubble is shown unless window is the active window, so also while a dialog
  // of its own is in front (window_ask_for_attention, window_bubble_unless_active).
  virtual void ask_for_attention(QWidget* window, int interval_ms) = 0;
  virtual void show_bubble_unless_active(QWidget* window, const NotificationBubble& bubble) = 0;

 protected:
  ~ClientScreens() = default;
};

// The screens handed to the last client_start (ClientState::screens), set before the receive
// thread starts. Only once a session has been started; the calls' own rules say on which thread
// each may run.
ClientScreens& client_screens();

// Called by client_start; the screens must outlive every session.
void client_screens_set(ClientScreens& screens);
