/*
 * Implements the session layer's screen interface by passing each call on to the free functions
 * and widgets of the user interface. The tab control, window and menu bar are looked up in
 * ClientWidgets at each call, so nothing here goes stale when the controls are destroyed and made
 * again.
 */
#include "ui/chat_screens.h"

#include <QPushButton>

#include "client/connection.h"
#include "platform/message_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "ui/client_controls.h"
#include "ui/client_widgets.h"
#include "ui/window_requests.h"

namespace {

// The menu-bar resource of each bar; 0 for none.
int bar_id(ConnectionBar bar) {
  switch (bar) {
    case ConnectionBar::Offline: return kOfflineMenuBar;
    case ConnectionBar::Online: return kOnlineMenuBar;
    case ConnectionBar::Connecting: return kConnectingMenuBar;
    case ConnectionBar::ChangedCertificate: return kChangedCertificateMenuBar;
    // With no default label, a compiler can warn when a new bar is added without a case here.
    case ConnectionBar::None: break;
  }
  return 0;
}

class ChatScreens final : public ClientScreens {
 public:
  void create_controls(QWidget* window) override { client_controls_create(window); }
  void destroy_controls() override { client_controls_destroy(); }
  TabControl* tabs() override { return client_widgets().tab_control; }
  void show_connection_bar(ConnectionBar bar) override {
    menu_bar_switch(client_widgets().window, bar_id(bar));
  }
  QObject* cancel_key() override {
    // The bar may not exist, in which case there is no cancel key; otherwise it is the bar's first
    // key, index 0.
    SoftKeyBar* bar = client_widgets().menu_bar;
    return bar != nullptr ? bar->key(0) : nullptr;
  }

  void tell_error(const QString& text) override { window_tell_error(text); }
  bool ask(const QString& question, const QString& caption, QuestionDefault enter) override {
    return window_ask(question, caption, enter);
  }
  bool warn(const QString& warning, const QString& caption) override {
    return window_warn(warning, caption);
  }
  void dismiss_messages() override { message_boxes_dismiss(); }
  void queue_for_window(std::function<void()> call) override { window_queue(std::move(call)); }

  void ask_for_attention(QWidget* window, int interval_ms) override {
    window_ask_for_attention(window, interval_ms);
  }
  void show_bubble_unless_active(QWidget* window, const NotificationBubble& bubble) override {
    window_bubble_unless_active(window, bubble);
  }
};

}  // namespace

ClientScreens& chat_screens() {
  // Built at the first call and kept until the program ends, so the reference can be held.
  static ChatScreens screens;
  return screens;
}
