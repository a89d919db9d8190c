#include "ui/input_line.h"

#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/conversation_log.h"
#include "client/session_model.h"
#include "platform/line_edit.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/input_history.h"
#include "ui/input_keys.h"
#include "ui/message_view.h"
#include "ui/session_text.h"
#include "ui/slash_commands.h"
#include "ui/text_prompt.h"
#include "resources/resources.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

// The Send command's texts are formed in buffers of 1024 characters.
constexpr int kLineCapacity = 1023;

// The line that goes on the wire for the selected tab: a raw line from the status tab, a message
// to the channel or partner elsewhere.
int send_typed_line(const char* tab, const char* text) {
  if (is_status_tab(tab)) return session_send(IRC_SEND_RAW, {text});
  return session_send(IRC_SEND_PRIVMSG, {tab, text});
}

void echo_own_line(const QString& text) {
  const NickRun nick = own_nick_run();
  chat_view_append_current(client_widgets().tab_control, own_said_line(text), nullptr,
                           BREAK_STAMPED, &nick);
}

// The selected entry's bare nick in session bytes (in entry, which must hold 256 bytes), or null.
const char* selected_bare_nick(ListBox* list, char* entry, std::size_t size) {
  if (list == nullptr) return nullptr;
  const QString text = list->textAt(list->currentSelection());
  if (text.isEmpty() || to_session_text(text, entry, size) < 0) return nullptr;
  return irc_get_nick(&client_state().session, entry);
}

int kick(const char* channel, const char* nick) {
  return session_send(IRC_SEND_KICK, {channel, nick, client_state().settings.kick});
}

// Kick asks for the reason first, offering the profile's kick message: the one the user gives is
// what the kicked member and the channel read. Cancel sends nothing.
int kick_with_asked_reason(QWidget* window, const char* channel, const char* nick) {
  // The prompt runs its own event loop, in which the receive side reuses the shared buffers:
  // the names are copied first.
  const std::string kept_channel = channel;
  const std::string kept_nick = nick;
  const std::optional<QString> reason = text_prompt_ask(
      window, QString::fromUtf8(resource_string(IDS_KICK_CAPTION)),
      from_session_text(client_state().settings.kick),
      QString::fromUtf8(resource_string(IDS_KICK_REASON_LABEL)));
  if (!reason) return -1;
  // 255 characters of UTF-8 take up to four bytes each.
  char converted[4 * kStateTextSize];
  if (to_session_text(*reason, converted, sizeof converted) < 0) return -1;
  return session_send(IRC_SEND_KICK, {kept_channel.c_str(), kept_nick.c_str(), converted});
}

int ban(const char* channel, const char* nick) {
  return session_send(IRC_SEND_MODE, {channel, "+b", nick});
}

int channel_command(QWidget* window, int id, const char* nick) {
  if (!read_selected_tab_name()) return -1;
  const char* channel = client_state().input.tab_name_converted;
  switch (id) {
    case NICK_MENU_KICK:
      return kick_with_asked_reason(window, channel, nick);
    case NICK_MENU_KICK_BAN:
      // The ban follows the kick even when the kick was refused: the server decides each.
      return (kick(channel, nick) == 0) & (ban(channel, nick) == 0) ? 0 : -1;
    case NICK_MENU_BAN:
      return ban(channel, nick);
    default:
      return -1;
  }
}

// Copy Nick: text that would outgrow the line's buffer is refused rather than cut, since a cut
// nick would name somebody else.
int copy_nick(const char* nick) {
  LineEdit* input = client_widgets().input_line;
  if (input == nullptr) return -1;
  const QString composed = input->text() + from_session_text(nick) + QLatin1Char(' ');
  if (composed.size() > kLineCapacity) return -1;
  input->setText(composed);
  input->placeCaret(static_cast<int>(composed.size()));
  input->setFocus(Qt::OtherFocusReason);
  return 0;
}

// Why typed (pasted, as a rule) cannot go out as it stands, or null: a NUL would end the line
// there, a line break would start another command. Neither is cut or replaced, since what went
// out would not be what the user read; the text stays for them to mend.
const char* unsendable_because(const QString& typed) {
  if (typed.contains(QChar(u'\r')) || typed.contains(QChar(u'\n')))
    return "not sent: the line holds a line break";
  if (typed.contains(QChar(u'\0'))) return "not sent: the line holds a NUL character";
  return nullptr;
}

}  // namespace

int input_send(QWidget* /*window*/) {
  ClientState& state = client_state();
  InputBuffers& input = state.input;
  ClientWidgets& widgets = client_widgets();
  if (state.connected.load() == 0 || widgets.input_line == nullptr) return -1;
  const QString typed = widgets.input_line->text();
  if (const char* reason = unsendable_because(typed)) {
    chat_view_append_current(widgets.tab_control, QString::fromLatin1(reason), nullptr,
                             BREAK_STAMPED);
    return -1;
  }
  // A command may select another tab: the line belongs to the tab it was typed in.
  const QString tab = selected_tab_name(widgets.tab_control);
  if (is_slash_command(typed)) {
    if (slash_command_run(typed) != 0) return -1;
    input_history().note_sent(tab, typed);
    widgets.input_line->clear();
    return 0;
  }
  const QString text = said_line(typed);
  if (text.isEmpty() || text.size() > kLineCapacity) return -1;
  if (to_session_text(text, input.text_converted, sizeof input.text_converted) < 0) return -1;
  if (!read_selected_tab_name()) return -1;
  if (send_typed_line(input.tab_name_converted, input.text_converted) != 0) return -1;
  input_history().note_sent(tab, typed);
  widgets.input_line->clear();
  // A raw line from the status tab is no message the server echoes; an echoed line is shown and
  // logged when it comes back.
  if (is_status_tab(input.tab_name_converted)) {
    echo_own_line(text);
  } else if (!awaits_echo(EventKind::Message, tab, text)) {
    echo_own_line(text);
    log_own_line(tab, LogKind::Message, text);
  }
  return 0;
}

int nick_double_tap(QWidget* /*window*/, ListBox* list) {
  char entry[1024];
  const char* nick = selected_bare_nick(list, entry, sizeof entry);
  if (nick == nullptr) return -1;
  const QString name = from_session_text(nick).left(kStateTextSize - 1);
  session_model().open(name, ConversationKind::Private);
  TabControl* tabs = client_widgets().tab_control;
  const int index = chat_window_find(tabs, name);
  if (index < 0) return -1;
  chat_window_select(tabs, index);
  return 0;
}

int nick_menu_command(ListBox* list, int id) {
  char entry[kStateTextSize];
  const char* nick = selected_bare_nick(list, entry, sizeof entry);
  if (nick == nullptr) return -1;
  if (id == NICK_MENU_COPY_NICK) return copy_nick(nick);
  return channel_command(list->window(), id, nick);
}
