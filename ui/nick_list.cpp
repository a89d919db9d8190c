#include "ui/nick_list.h"

#include "client/session_model.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"

namespace {

// The list that takes a change now: a channel not shown yet takes none, since it reads all its
// members from the session model when it is shown, and a hundred channels in the background then
// hold their members once, in the model, not a second time in lists nobody has looked at.
ListBox* nick_list_of(TabControl* tabs, QStringView channel) {
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, chat_window_find(tabs, channel), &window) != 0) return nullptr;
  if (window->channel && (!window->nick_list || window->lines)) {
    window->members_waiting = true;
    return nullptr;
  }
  return window->nick_list;
}

// The entry with exactly text: found by binary search, since equal texts in the list's order
// stand together.
int position_of(const ListBox& list, const QString& text) {
  const auto [first, last] = list.equalRange(text);
  for (int i = first; i < last; ++i)
    if (list.textAt(i) == text) return i;
  return -1;
}

// The nick of an entry, without the rank symbol that leads it.
QStringView nick_of(const QString& text) {
  if (!text.isEmpty() && session_model().prefix_ranks().symbols.contains(text.front()))
    return QStringView(text).sliced(1);
  return text;
}

}  // namespace

void nick_list_dim_away(ListBox& list, const QStringList& texts) {
  const SessionModel& model = session_model();
  // A big NAMES reply into a list costs nothing more where nobody is away.
  if (!model.anyone_away()) return;
  for (const QString& text : texts)
    if (model.is_away(nick_of(text)))
      if (const int at = position_of(list, text); at >= 0) list.setDimmed(at, true);
}

void nick_list_set_away(TabControl* tabs, QStringView channel, const QString& shown, bool away) {
  ListBox* list = nick_list_of(tabs, channel);
  if (list == nullptr) return;
  if (const int at = position_of(*list, shown); at >= 0) list->setDimmed(at, away);
}

void nick_list_change(TabControl* tabs, QStringView channel, const QStringList& gone,
                      const QStringList& came) {
  ListBox* list = nick_list_of(tabs, channel);
  if (list == nullptr) return;
  for (const QString& text : gone)
    if (const int at = position_of(*list, text); at >= 0) list->deleteAt(at);
  if (came.size() == 1) {
    list->addSorted(came.front());
  } else if (!came.isEmpty()) {
    list->addSortedBatch(came);
  }
  nick_list_dim_away(*list, came);
}

void nick_list_clear(TabControl* tabs, QStringView channel) {
  if (ListBox* list = nick_list_of(tabs, channel)) list->resetContent();
}
