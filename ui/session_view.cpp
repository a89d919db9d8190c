/*
 * Connects each signal of the session model to the call that changes a tab, a message view or a
 * nick list. An event is made into a line by event_line, offered to the folded lines, and then
 * appended to all tabs, to the selected tab or to the conversation's tab, depending on its kind.
 * Nothing is kept here between signals: tabs are looked up by name each time, so closing, renaming
 * or selecting a name without a tab does nothing.
 */
#include "ui/session_view.h"

#include "client/mentions.h"
#include "client/session_model.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/event_lines.h"
#include "ui/folded_lines.h"
#include "ui/message_view.h"
#include "ui/nick_list.h"

#include <QWidget>

namespace {

TabControl* tabs() { return client_widgets().tab_control; }

// The server's own time of an event, where it gave one: the stamp shows when it was said.
std::optional<std::chrono::system_clock::time_point> server_time_of(const ChatEvent& event) {
  // Without the flag event.time is left alone, and the empty result tells AppendingPastEvent that
  // no server time is known.
  if (event.has(EVENT_SERVER_TIME)) return event.time;
  return std::nullopt;
}

void show_event(const ChatEvent& event) {
  const bool private_talk = event.conversation_kind == ConversationKind::Private;
  const std::optional<EventLine> line = event_line(event, private_talk);
  if (!line) return;
  // A named local, so that it lives until the function returns: the folded path and every append
  // below run while it exists. An unnamed temporary would end at the semicolon.
  const AppendingPastEvent past(server_time_of(event), event.has(EVENT_HISTORY));
  // True means the line has been dealt with there; going on would append it a second time.
  if (folded_lines_show(tabs(), event, *line)) return;
  const ColourRecord* colour = line->colour_or_null();
  switch (event.kind) {
    case EventKind::Connected:
    // A change of the connection concerns every conversation, so each tab gets the line.
    case EventKind::Disconnected:
      chat_view_append_all(tabs(), line->text, colour, line->brk);
      return;
    case EventKind::NickInUse:
      chat_view_append_current(tabs(), line->text, colour, line->brk);
      return;
    default:
      // A replayed line that names the user still looks like a mention; it alerts no more.
      if (alerts_user(event) || (event.has(EVENT_HISTORY) && event.has(EVENT_MENTIONS_ME)))
        chat_view_append_alert_to(tabs(), event.conversation, line->text, colour, line->brk,
                                  event.has(EVENT_MENTIONS_ME), line->nick_or_null());
      else
        chat_view_append_to(tabs(), event.conversation, line->text, colour, line->brk,
                            line->nick_or_null());
  }
}

void rename_tab(const QString& old_name, const QString& new_name) {
  TabControl* bar = tabs();
  const int index = chat_window_find(bar, old_name);
  // Only the tab's text is replaced; the chat window stays, with its lines and its nick list.
  if (index >= 0) bar->setItemText(index, new_name);
}

void close_tab(const QString& name) {
  const int index = chat_window_find(tabs(), name);
  if (index >= 0) chat_window_close(tabs(), index);
}

// The user asked for this channel: its tab comes to the front, as the tab of /query does.
void select_tab(const QString& name) {
  const int index = chat_window_find(tabs(), name);
  if (index >= 0) chat_window_select(tabs(), index);
}

void rank_nick_lists() {
  TabControl* bar = tabs();
  // The tab control may be absent when the signal arrives; then there is no nick list to update.
  if (bar == nullptr) return;
  const QString symbols = session_model().prefix_ranks().symbols;
  for (int i = 0; i < bar->itemCount(); ++i) {
    ChatWindow* window = nullptr;
    // chat_window_get reports success as 0. Windows without a nick list are passed over.
    if (chat_window_get(bar, i, &window) == 0 && window->nick_list)
      window->nick_list->setRankSymbols(symbols);
  }
}

}  // namespace

// window is the context object of every connection, so Qt drops them when window or model is
// destroyed. Each call adds a full set: a second call for the same pair would show every event
// twice.
void session_view_attach(QWidget* window, SessionModel& model,
                         std::function<void(const QString& name, int kind)> open_chat) {
  QObject::connect(&model, &SessionModel::conversation_opened, window,
                   [open_chat](const QString& name, ConversationKind kind) {
                     // The lambda holds its own copy of open_chat, because the parameter ends with
                     // this call while the connection lasts.
                     open_chat(name, kind == ConversationKind::Channel ? CHAT_CHANNEL : CHAT_PLAIN);
                   });
  QObject::connect(&model, &SessionModel::conversation_closed, window, close_tab);
  QObject::connect(&model, &SessionModel::conversation_renamed, window, rename_tab);
  QObject::connect(&model, &SessionModel::event, window, show_event);
  QObject::connect(&model, &SessionModel::members_reset, window,
                   [](const QString& channel) { nick_list_clear(tabs(), channel); });
  QObject::connect(&model, &SessionModel::members_changed, window,
                   [](const QString& channel, const QStringList& gone, const QStringList& came) {
                     nick_list_change(tabs(), channel, gone, came);
                   });
  QObject::connect(&model, &SessionModel::member_away_changed, window,
                   [](const QString& channel, const QString& shown, bool away) {
                     nick_list_set_away(tabs(), channel, shown, away);
                   });
  QObject::connect(&model, &SessionModel::prefix_ranks_changed, window, rank_nick_lists);
  QObject::connect(&model, &SessionModel::asked_join_confirmed, window, select_tab);
}
