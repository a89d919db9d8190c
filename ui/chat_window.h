// Chat windows: one per tab of the client window (the status tab ".status", each channel, each
// private conversation), each a message view and, for a channel, a nick list.
//
// The tab control is the one registry of chat windows: tab i's text is the window's name and its
// parameter the address of its ChatWindow, which the tab owns until chat_window_close frees it.
// Tabs keep the order of creation; names are unique without regard to case.
//
// Every operation may be called from any thread: it runs whole on the window thread (from another
// thread it is carried over and waited for), so operations never interleave and a ChatWindow is
// never freed while one of them uses it. A ChatWindow address obtained by chat_window_get is safe
// to use only on the window thread, until the next event is processed there. Results are 0 or an
// index on success, -1 on failure; nothing is reported to the user.
#pragma once

#include "ui/chat_lines.h"
#include "platform/chat_view.h"
#include "platform/list_box.h"
#include "resources/resource_ids.h"

#include <QPointer>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class QWidget;
class TabControl;

// Names are read back into buffers of this many characters: at most 255 take part in a comparison.
inline constexpr int CHAT_NAME_SIZE = 256;

struct ChatWindow {
  // The message view, made when the tab is first shown (chat_window_view); null until then and
  // once destroyed. Until then the tab's lines are kept in lines alone: a hundred channels in
  // the background need their text, not a scroll area with its bars each.
  QPointer<ChatView> view;
  // The channel's members: made with the view (or when chat_window_nick_list is first asked),
  // null before and for CHAT_PLAIN; a hundred channels in the background need no list widget.
  // Until the tab is first shown the list takes no changes: members_waiting says that it misses
  // some, and it reads them all from the session model when the tab is shown.
  QPointer<ListBox> nick_list;
  bool channel = false;  // CHAT_CHANNEL: it has a nick list, made or to be made
  bool members_waiting = false;
  std::unique_ptr<ChatViewText> lines; // while there is no view
  QString name;                  // the tab's, for the view's accessible name
  QPointer<QWidget> parent;      // of the view to come
  QMetaObject::Connection tie;   // to the tab bar's end, which frees the record
  // The day (since 1970, in the stamps' time zone) of the last stamped line; none before the
  // first, which needs no day line above it.
  std::optional<int> stamped_day;
  ~ChatWindow();
};

// The window's lines: its view's text, or those it keeps until the view is made (an empty text
// once its controls are destroyed).
const ChatViewText& chat_window_text(const ChatWindow& window);

// The window's nick list (null for CHAT_PLAIN), made now when it has none yet and filled first
// from the session model when it misses members.
ListBox* chat_window_nick_list(ChatWindow* window);

// The window's message view, made now (in its rectangle of ClientWidgets::layout, hidden, with
// the lines kept so far) when it has none yet; null once destroyed.
ChatView* chat_window_view(ChatWindow* window);

// Stores tab index's ChatWindow in *out; -1 for a bad index or a tab without a record.
int chat_window_get(TabControl* tabs, int index, ChatWindow** out);

// Copies tab index's name (at most capacity - 1 characters, always terminated) into buffer; -1
// for a bad index, a null buffer or capacity below 1.
int chat_window_name(TabControl* tabs, int index, char16_t* buffer, int capacity);

// As chat_window_name for the selected tab; -1 when no tab is selected.
int chat_window_current_name(TabControl* tabs, char16_t* buffer, int capacity);

// The index of the tab whose name equals name without regard to case (the first 255 characters
// of each compared), or -1.
int chat_window_find(TabControl* tabs, QStringView name);

// mode 1: removes the selected tab's highlight and shows its view and nick list; mode 0: hides
// them. Nothing when no tab is selected or for another mode.
void chat_window_show(TabControl* tabs, int mode);

// Creates a chat window of kind in the rectangles of ClientWidgets::layout, children of parent, and
// appends its tab. Its controls stay hidden unless it becomes the selected tab (the first tab of an
// empty bar selects itself); the selection never changes otherwise. -1 with nothing created for a
// name already present, an unknown kind, a null parent or tab control.
//
// The view's behaviour is wired here: a pen-up gives the focus to the input line and collapses
// the selection, a focus loss copies the selection to the clipboard, a link tap opens the link
// (chat_view_copy_on_focus_loss, chat_view_open_link in ui/message_view.h); the client window does
// not route these itself. The view_proc and nick_list_proc of ClientWidgets, when set, are
// installed as event filters on every view and nick list (and their viewports).
int chat_window_create(QWidget* parent, TabControl* tabs, QStringView name, int kind);

// Destroys tab index's controls and record, deletes the tab, selects the tab before it (none
// after closing tab 0) and shows it. Sends nothing to the server. -1 when the tab has no record.
int chat_window_close(TabControl* tabs, int index);

// chat_window_close of the selected tab; -1 when none is selected.
int chat_window_close_current(TabControl* tabs);

// Closes every tab as chat_window_close would one by one, without selecting and showing each
// next tab on the way: what the end of the program does. Nothing for a null tabs.
void chat_window_close_all(TabControl* tabs);

// Hides the selected tab's controls, selects tab index and shows it. Returns the index that was
// selected before (-1 when none was). -1 with nothing changed for an index outside the tabs.
int chat_window_select(TabControl* tabs, int index);

// Moves every tab's controls (hidden ones too) into ClientWidgets::layout's rectangles and scrolls
// each view down by one line.
void chat_windows_layout(TabControl* tabs);
