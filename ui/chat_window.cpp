#include "ui/chat_window.h"

#include "client/client_state.h"
#include "client/session_model.h"
#include "platform/ascii_case.h"
#include "platform/tab_control.h"
#include "client/chat_thread.h"
#include "ui/client_widgets.h"
#include "ui/folded_lines.h"
#include "ui/layout.h"
#include "ui/message_view.h"
#include "ui/nick_list.h"

#include <QAccessible>
#include <QScrollBar>

#include <algorithm>

ChatWindow::~ChatWindow() = default;

namespace {

void place(QWidget* widget, const LayoutRect& rect) {
  widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

void install_filter(QAbstractScrollArea* control, QObject* filter) {
  if (filter == nullptr) return;
  control->installEventFilter(filter);
  control->viewport()->installEventFilter(filter);
}

// Read-only, always with a vertical scroll bar, links notified, 65536 characters, white.
ChatView* create_view(QWidget* parent, const LayoutRect& rect) {
  auto* view = new ChatView(parent);
  view->setProperty("controlId", CHAT_VIEW_ID);
  view->setFrameShape(QFrame::StyledPanel);
  // The pen selects text, and its pen-up hands the focus back to the input line; the Tab key
  // never takes it there, so typing stays in the input line.
  view->setFocusPolicy(Qt::ClickFocus);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setTextLimit(VIEW_TEXT_LIMIT);
  view->setBackgroundColour(client_state().view_background);
  place(view, rect);
  QObject::connect(view, &ChatView::penUp, view, [view] { chat_view_pen_up(view); });
  QObject::connect(view, &ChatView::focusLost, view,
                   [view] { chat_view_copy_on_focus_loss(view); });
  QObject::connect(view, &ChatView::linkActivated, view,
                   [view](int start, int end) { chat_view_open_link(view, start, end); });
  QObject::connect(view, &ChatView::lineTapped, view,
                   [view](int line) { folded_lines_tapped(view, line); });
  install_filter(view, client_widgets().view_proc);
  return view;
}

ListBox* create_nick_list(QWidget* parent, const LayoutRect& rect) {
  auto* list = new ListBox(parent);
  list->setProperty("controlId", NICK_LIST_ID);
  // Members by their highest prefix in the server's order, then by nick.
  list->setRankSymbols(session_model().prefix_ranks().symbols);
  // Taps select and double taps open without the focus, which stays with the input line.
  list->setFocusPolicy(Qt::NoFocus);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Its scrolling extent (150) is wider than the list (70) at every resolution, so the bar shows.
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  place(list, rect);
  if (QObject* filter = client_widgets().nick_list_proc) {
    list->installEventFilter(filter);
    list->installViewEventFilter(filter);
  }
  return list;
}

// The rectangle of the window's view: beside the nick list for a channel.
const LayoutRect& view_rect(const ChatWindow& window) {
  const ClientLayout& layout = client_widgets().layout;
  return window.channel ? layout.view_beside_list_rect : layout.view_rect;
}

// The controls of a new chat window, or false when the kind is unknown. A screen reader names
// each control after its conversation, so the user can tell the views of the tabs apart.
bool create_controls(QWidget* parent, ChatWindow& window, QStringView name, int kind) {
  if (kind != CHAT_PLAIN && kind != CHAT_CHANNEL) return false;
  window.name = name.toString();
  window.parent = parent;
  window.lines = std::make_unique<ChatViewText>();
  window.lines->setLimit(VIEW_TEXT_LIMIT);
  window.channel = kind == CHAT_CHANNEL;
  if (window.channel) {
    // The list reads every member when it is first shown; until then the model need not tell it
    // each change (a big NAMES reply into a tab in the background is thousands).
    window.members_waiting = true;
    session_model().follow_members(window.name, false);
  }
  return true;
}

// The controls die with their record.
void destroy(ChatWindow* window) {
  QObject::disconnect(window->tie);
  delete window->view.data();
  delete window->nick_list.data();
  delete window;
}

void set_visible(ChatWindow& window, bool visible) {
  if (visible) chat_window_view(&window);
  if (window.view) window.view->setVisible(visible);
  if (window.nick_list) window.nick_list->setVisible(visible);
}

// A screen reader meets each conversation's view among the window's controls, its tab shown or
// not: while one runs, every tab's view is made with the tab, and one that starts later finds
// them made then.
class ReaderWatch : public QAccessible::ActivationObserver {
public:
  void watch(TabControl* tabs) { tabs_ = tabs; }
  void accessibilityActiveChanged(bool active) override {
    if (!active || !tabs_) return;
    for (int i = 0; i < tabs_->itemCount(); ++i)
      chat_window_view(static_cast<ChatWindow*>(tabs_->itemParam(i)));
  }

private:
  QPointer<TabControl> tabs_;
};

void watch_for_readers(TabControl* tabs) {
  // Never freed: Qt keeps observers to the end of the program.
  static ReaderWatch* const watch = [] {
    auto* made = new ReaderWatch;
    QAccessible::installActivationObserver(made);
    return made;
  }();
  watch->watch(tabs);
}

int copy_name(const QString& name, char16_t* buffer, int capacity) {
  const int length = std::min<int>(static_cast<int>(name.size()), capacity - 1);
  std::copy_n(name.utf16(), length, buffer);
  buffer[length] = u'\0';
  return 0;
}

// a.compare(b, Qt::CaseInsensitive) == 0, which folds code unit by code unit and so holds only for
// texts of one length. Every routed line looks its tab up among all tabs, so pairs of ASCII units
// are folded here; any other unit (U+212A KELVIN SIGN folds to 'k') goes to Qt for the whole text.
bool same_name(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a[i].unicode();
    const char16_t y = b[i].unicode();
    if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
    if (lower_ascii(x) != lower_ascii(y)) return false;
  }
  return true;
}

}  // namespace

const ChatViewText& chat_window_text(const ChatWindow& window) {
  static const ChatViewText none;
  if (window.view) return window.view->content();
  return window.lines ? *window.lines : none;
}

namespace {

// A channel's list, made in the rectangle of the layout of the moment, hidden, missing every
// member until it is filled.
void make_nick_list(ChatWindow& window) {
  ListBox* list = create_nick_list(window.parent, client_widgets().layout.nick_list_rect);
  list->setAccessibleName(window.name + QStringLiteral(" members"));
  list->setHorizontalExtent(scale_x(150));
  list->setVisible(false);
  window.nick_list = list;
  window.members_waiting = true;
  if (const auto& made = client_widgets().nick_list_made) made(list);
}

}  // namespace

ListBox* chat_window_nick_list(ChatWindow* window) {
  if (window == nullptr || !window->channel) return nullptr;
  if (!window->nick_list && window->parent) make_nick_list(*window);
  if (!window->nick_list) return nullptr;
  if (window->members_waiting) {
    window->members_waiting = false;
    window->nick_list->resetContent();
    const QStringList members = session_model().shown_members(window->name);
    window->nick_list->addSortedBatch(members);
    nick_list_dim_away(*window->nick_list, members);
    session_model().follow_members(window->name, true);
  }
  return window->nick_list;
}

ChatView* chat_window_view(ChatWindow* window) {
  if (window == nullptr) return nullptr;
  if (window->view || !window->lines || !window->parent) return window->view;
  ChatView* view = create_view(window->parent, view_rect(*window));
  view->setContent(std::move(*window->lines));
  window->lines.reset();
  view->setAccessibleName(window->name);
  view->setVisible(false);
  // Screen readers and the focus chain meet a channel's view before its nick list, as when both
  // were made together.
  if (ListBox* list = chat_window_nick_list(window)) view->stackUnder(list);
  window->view = view;
  return view;
}

int chat_window_get(TabControl* tabs, int index, ChatWindow** out) {
  return on_window_thread([&] {
    if (tabs == nullptr || out == nullptr || index < 0 || index >= tabs->itemCount()) return -1;
    auto* window = static_cast<ChatWindow*>(tabs->itemParam(index));
    if (window == nullptr) return -1;
    *out = window;
    return 0;
  });
}

int chat_window_name(TabControl* tabs, int index, char16_t* buffer, int capacity) {
  return on_window_thread([&] {
    if (tabs == nullptr || buffer == nullptr || capacity < 1) return -1;
    if (index < 0 || index >= tabs->itemCount()) return -1;
    return copy_name(tabs->itemText(index), buffer, capacity);
  });
}

int chat_window_current_name(TabControl* tabs, char16_t* buffer, int capacity) {
  return on_window_thread([&] {
    if (tabs == nullptr) return -1;
    const int selected = tabs->currentSelection();
    if (selected < 0) return -1;
    return chat_window_name(tabs, selected, buffer, capacity);
  });
}

int chat_window_find(TabControl* tabs, QStringView name) {
  return on_window_thread([&] {
    if (tabs == nullptr) return -1;
    const QStringView wanted = name.left(CHAT_NAME_SIZE - 1);
    // A tab's name is compared cut to the same length, so only a shorter name can be told
    // missing from the whole texts the bar keeps.
    if (wanted.size() < CHAT_NAME_SIZE - 1 && !tabs->mayHoldText(wanted)) return -1;
    for (int i = tabs->itemCount() - 1; i >= 0; --i)
      if (same_name(wanted, QStringView(tabs->itemText(i)).left(CHAT_NAME_SIZE - 1))) return i;
    return -1;
  });
}

void chat_window_show(TabControl* tabs, int mode) {
  on_window_thread([&] {
    if (tabs == nullptr || (mode != 0 && mode != 1)) return;
    const int selected = tabs->currentSelection();
    ChatWindow* window = nullptr;
    if (selected < 0 || chat_window_get(tabs, selected, &window) != 0) return;
    if (mode == 1) tabs->setHighlighted(selected, false);
    set_visible(*window, mode == 1);
  });
}

int chat_window_create(QWidget* parent, TabControl* tabs, QStringView name, int kind) {
  return on_window_thread([&] {
    if (parent == nullptr || tabs == nullptr || chat_window_find(tabs, name) >= 0) return -1;
    auto* window = new ChatWindow;
    if (!create_controls(parent, *window, name, kind)) {
      destroy(window);
      return -1;
    }
    if (tabs->insertItem(tabs->itemCount(), name.toString(), window) < 0) {
      destroy(window);
      return -1;
    }
    // A tab bar destroyed with its tabs still open (the client window going away) takes the
    // records with it; closing the tab first cuts this tie.
    window->tie = QObject::connect(tabs, &QObject::destroyed, [window] { delete window; });
    watch_for_readers(tabs);
    if (QAccessible::isActive()) chat_window_view(window);
    set_visible(*window, false);
    chat_window_show(tabs, 1);
    return 0;
  });
}

int chat_window_close(TabControl* tabs, int index) {
  return on_window_thread([&] {
    ChatWindow* window = nullptr;
    if (chat_window_get(tabs, index, &window) != 0) return -1;
    // Only one tab's controls are ever visible, even when the closed tab was not the selected one.
    chat_window_show(tabs, 0);
    destroy(window);
    const QString name = tabs->itemText(index);
    tabs->deleteItem(index);
    tabs->setSelection(index - 1);
    chat_window_show(tabs, 1);
    // The talk is over for the session model too: a line for it opens it anew.
    session_model().close(name);
    return 0;
  });
}

void chat_window_close_all(TabControl* tabs) {
  on_window_thread([&] {
    if (tabs == nullptr) return;
    chat_window_show(tabs, 0);
    for (int i = tabs->itemCount() - 1; i >= 0; --i) {
      ChatWindow* window = nullptr;
      if (chat_window_get(tabs, i, &window) == 0) destroy(window);
    }
    tabs->deleteAllItems();
  });
}

int chat_window_close_current(TabControl* tabs) {
  return on_window_thread([&] {
    if (tabs == nullptr) return -1;
    const int selected = tabs->currentSelection();
    if (selected < 0) return -1;
    return chat_window_close(tabs, selected);
  });
}

int chat_window_select(TabControl* tabs, int index) {
  return on_window_thread([&] {
    if (tabs == nullptr || index < 0 || index >= tabs->itemCount()) return -1;
    chat_window_show(tabs, 0);
    const int previous = tabs->setSelection(index);
    // Shown even when nothing was selected before: a selected tab with hidden controls would
    // leave the user looking at an empty window.
    chat_window_show(tabs, 1);
    return previous;
  });
}

void chat_windows_layout(TabControl* tabs) {
  on_window_thread([&] {
    if (tabs == nullptr) return;
    const ClientLayout& layout = client_widgets().layout;
    for (int i = tabs->itemCount() - 1; i >= 0; --i) {
      ChatWindow* window = nullptr;
      if (chat_window_get(tabs, i, &window) != 0) continue;
      // A view still to be made takes the rectangles of the layout it is made in.
      if (window->nick_list) place(window->nick_list, layout.nick_list_rect);
      if (!window->view) continue;
      place(window->view, view_rect(*window));
      window->view->scrollLineDown();
    }
  });
}
