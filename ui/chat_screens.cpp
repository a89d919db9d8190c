#include "ui/chat_screens.h"

#include <QPushButton>

#include "client/connection.h"
#include "platform/message_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_controls.h"
#include "ui/client_widgets.h"
#include "ui/message_view.h"
#include "ui/nick_list.h"
#include "ui/window_requests.h"

namespace {

// The menu-bar resource of each bar; 0 for none.
int bar_id(ConnectionBar bar) {
  switch (bar) {
    case ConnectionBar::Offline: return kOfflineMenuBar;
    case ConnectionBar::Online: return kOnlineMenuBar;
    case ConnectionBar::Connecting: return kConnectingMenuBar;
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
    SoftKeyBar* bar = client_widgets().menu_bar;
    return bar != nullptr ? bar->key(0) : nullptr;
  }
  int open_chat(QWidget* parent, TabControl* tabs, QStringView name, int kind) override {
    return chat_window_create(parent, tabs, name, kind);
  }

  int append_to(TabControl* tabs, QStringView tab, QStringView text, const ColourRecord* colour,
                int brk) override {
    return chat_view_append_to(tabs, tab, text, colour, brk);
  }
  int append_current(TabControl* tabs, QStringView text, const ColourRecord* colour,
                     int brk) override {
    return chat_view_append_current(tabs, text, colour, brk);
  }
  void append_all(TabControl* tabs, QStringView text, const ColourRecord* colour,
                  int brk) override {
    chat_view_append_all(tabs, text, colour, brk);
  }
  void append_all_reset(TabControl* tabs, QStringView text, const ColourRecord* colour,
                        int brk) override {
    chat_view_append_all_reset(tabs, text, colour, brk);
  }

  void nick_renamed(TabControl* tabs, QStringView old_nick, QStringView new_nick,
                    QStringView text, const ColourRecord* colour, int brk) override {
    chat_view_nick_renamed(tabs, old_nick, new_nick, text, colour, brk);
  }
  void nick_left(TabControl* tabs, QStringView nick, QStringView text,
                 const ColourRecord* colour, int brk) override {
    chat_view_nick_left(tabs, nick, text, colour, brk);
  }

  int edit_nick_list(TabControl* tabs, QStringView channel, std::optional<QStringView> nick,
                     int mode) override {
    const int index = chat_window_find(tabs, channel);
    return index < 0 ? -1 : nick_list_edit(tabs, index, nick, mode);
  }
  void merge_names(TabControl* tabs, QStringView channel, char* const* names,
                   int count) override {
    nick_list_merge_names(tabs, channel, names, count);
  }

  void tell_error(const QString& text) override { window_tell_error(text); }
  bool ask(const QString& question, const QString& caption, QuestionDefault enter) override {
    return window_ask(question, caption, enter);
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
  static ChatScreens screens;
  return screens;
}
