#include "ui/commands.h"

#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/session_model.h"
#include "client/tls_trust.h"
#include "ui/client_widgets.h"
#include "ui/preferences_dialog.h"
#include "platform/message_box.h"
#include "platform/tab_control.h"
#include "resources/resources.h"
#include "ui/chat_window.h"
#include "ui/log_search_screen.h"
#include "ui/session_text.h"
#include "ui/slash_commands.h"
#include "ui/text_prompt.h"

#include <QWidget>

namespace {

// The selected tab's name in session bytes when it names a channel, else null.
const char* selected_channel() {
  if (!read_selected_tab_name()) return nullptr;
  const char* name = client_state().input.tab_name_converted;
  return irc_validate_channel(&client_state().session, name) == 0 ? name : nullptr;
}

// Asks under title, with the label string label_id over the field; the answer, or an empty text
// when the user cancelled or entered nothing.
QString prompt(QWidget* window, const QString& title, const QString& initial, int label_id) {
  return text_prompt_ask(window, title, initial, QString::fromUtf8(resource_string(label_id)))
      .value_or(QString());
}

void ask_before_leaving_status(QWidget* window) {
  if (client_state().connected.load() == 0) return;
  const MessageAnswer answer = message_box(
      window, QStringLiteral("About to disconnect. Do you wish to reconnect?"),
      QStringLiteral("Disconnect"), MessageIcon::Question, MessageButtons::YesNoCancel,
      MessageAnswer::Cancel);
  if (answer == MessageAnswer::Yes) client_send_message(UM_RECONNECT);
  if (answer == MessageAnswer::No) client_send_message(UM_DISCONNECT);
}

// Closes tab closed, which is not the selected one: the selected tab stays selected (one place
// further left when it came after the closed tab), so the user goes on where they were.
void close_unselected(TabControl* tabs, int closed, int selected) {
  chat_window_close(tabs, closed);
  if (selected >= 0) chat_window_select(tabs, selected > closed ? selected - 1 : selected);
}

void close_selected_tab(QWidget* window) {
  TabControl* tabs = client_widgets().tab_control;
  if (tabs != nullptr) client_close_tab(window, tabs->currentSelection());
}

void set_topic(QWidget* window) {
  const QString topic = prompt(window, QStringLiteral("Set Topic"), QString(), IDS_TOPIC_LABEL);
  if (topic.isEmpty()) return;
  const char* channel = selected_channel();
  char converted[kStateTextSize];
  if (channel == nullptr || to_session_text(topic, converted, sizeof converted) < 0) return;
  session_send(IRC_SEND_TOPIC_SET, {channel, converted});
}

void get_topic() {
  if (const char* channel = selected_channel()) session_send(IRC_SEND_TOPIC_GET, {channel});
}

// The nick is taken as typed; the server hears of it only when the user writes.
void open_private(QWidget* window) {
  const QString nick = prompt(window, QStringLiteral("Open Private"), QString(), IDS_NICK_LABEL);
  if (nick.isEmpty()) return;
  session_model().open(nick, ConversationKind::Private);
  TabControl* tabs = client_widgets().tab_control;
  const int index = chat_window_find(tabs, nick);
  if (index >= 0) chat_window_select(tabs, index);
}

void join_channel(QWidget* window) {
  const QString channel =
      prompt(window, QStringLiteral("Join Channel"), QStringLiteral("#"), IDS_CHANNEL_LABEL);
  if (!channel.isEmpty()) client_join_channel(channel);
}

void preferences(QWidget* window) {
  const QString profile = QString::fromUtf16(client_state().profile_file);
  preferences_dialog_show(window, QString::fromUtf16(kPreferencesCallerClient), profile);
}

}  // namespace

int client_join_channel(const QString& channel) {
  char converted[kStateTextSize];
  if (refuse_leaving_every_channel(channel)) return -1;
  if (to_session_text(channel, converted, sizeof converted) < 0) return -1;
  if (session_send(IRC_SEND_JOIN, {converted}) != 0) return -1;
  session_model().note_join_request(channel, {});
  return 0;
}

// The status tab stays (leaving it means disconnecting, which is asked first); a channel is parted
// with the profile's part message before its tab closes.
int client_close_tab(QWidget* window, int index) {
  if (!read_tab_name(index)) return -1;
  ClientState& state = client_state();
  const char* name = state.input.tab_name_converted;
  if (is_status_tab(name)) {
    ask_before_leaving_status(window);
    return 0;
  }
  if (irc_validate_channel(&state.session, name) == 0)
    session_send(IRC_SEND_PART, {name, state.settings.part});
  const QString closed = QString::fromUtf16(state.input.tab_name);
  TabControl* tabs = client_widgets().tab_control;
  const int selected = tabs->currentSelection();
  if (index == selected) {
    chat_window_close_current(tabs);
  } else {
    close_unselected(tabs, index, selected);
  }
  // A channel whose tab the user closed is not rejoined.
  session_model().forget_channel(closed);
  return 0;
}

int client_command(QWidget* window, int id) {
  switch (id) {
    case CMD_CLOSE_TAB: close_selected_tab(window); break;
    case CMD_CONNECT:
    case CMD_MENU_CONNECT: client_send_message(UM_CONNECT); break;
    case CMD_DISCONNECT:
    case CMD_MENU_DISCONNECT: client_send_message(UM_DISCONNECT); break;
    case CMD_OPTIONS: break;
    case CMD_ABOUT: about_box_show(window); break;
    case CMD_HELP: help_box_show(window); break;
    case CMD_EXIT: if (window != nullptr) window->close(); break;
    case CMD_PREFERENCES: preferences(window); break;
    case CMD_SET_TOPIC: set_topic(window); break;
    case CMD_GET_TOPIC: get_topic(); break;
    case CMD_OPEN_PRIVATE: open_private(window); break;
    case CMD_JOIN_CHANNEL: join_channel(window); break;
    case CMD_REVIEW_CERTIFICATE: tls_review_changed_certificate(); break;
    case CMD_SEARCH_LOGS: log_search_screen_show(window); break;
    default: return -1;
  }
  return 0;
}
