/*
 * Passes the session layer's requests for the screen on to the free functions that manage the chat
 * windows, message views, nick lists and client controls. Arguments go through unchanged and
 * results come straight back, so the rules on null, unknown names and threads are those of the
 * called functions. Only editing a nick list takes a step of its own, from channel name to tab
 * index.
 */
#include "ui/chat_screens.h"

#include "ui/chat_window.h"
#include "ui/client_controls.h"
#include "ui/message_view.h"
#include "ui/nick_list.h"

namespace {

class ChatScreens final : public ClientScreens {
 public:
  void create_controls(QWidget* window) override { client_controls_create(window); }
  void destroy_controls() override { client_controls_destroy(); }
  SoftKeyBar* create_menu_bar(QWidget* window, int id) override {
    return menu_bar_create(window, id);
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
    // nick_list_edit works on a tab index, so the channel is looked up first, without regard to
    // case. An unknown channel or null tabs gives -1 here and the edit is not called.
    const int index = chat_window_find(tabs, channel);
    return index < 0 ? -1 : nick_list_edit(tabs, index, nick, mode);
  }
  void merge_names(TabControl* tabs, QStringView channel, char* const* names,
                   int count) override {
    nick_list_merge_names(tabs, channel, names, count);
  }
};

}  // namespace

ClientScreens& chat_screens() {
  // Built on the first call and kept until the program exits, so the reference given to
  // client_start stays valid for the whole session.
  static ChatScreens screens;
  return screens;
}
