#include "ui/client_keys.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>

#include <cstdlib>
#include <functional>

#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"

namespace {

constexpr int kNumberedTabs = 9;

void on_key(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context,
            std::function<void()> action) {
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(context);
  // Held keys repeat, as the desktop's tab and page keys do.
  shortcut->setAutoRepeat(true);
  QObject::connect(shortcut, &QShortcut::activated, owner, std::move(action));
}

// The tab bar goes before the window does (the client's shutdown): the keys must find it gone.
void install_tab_keys(QWidget* window, QPointer<TabControl> tabs) {
  const auto step = [tabs](int by) { return [tabs, by] { client_select_tab_step(tabs, by); }; };
  on_key(window, QKeySequence(Qt::CTRL | Qt::Key_PageUp), Qt::WindowShortcut, step(-1));
  on_key(window, QKeySequence(Qt::CTRL | Qt::Key_PageDown), Qt::WindowShortcut, step(1));
  on_key(window, QKeySequence(Qt::CTRL | Qt::Key_Tab), Qt::WindowShortcut, step(1));
  // Shift turns Tab into Backtab before the key reaches the shortcuts; some keyboards report the
  // Backtab without the Shift.
  on_key(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), Qt::WindowShortcut,
         step(-1));
  on_key(window, QKeySequence(Qt::CTRL | Qt::Key_Backtab), Qt::WindowShortcut, step(-1));
  for (int n = 1; n <= kNumberedTabs; ++n) {
    on_key(window, QKeySequence(Qt::ALT | (Qt::Key_0 + n)), Qt::WindowShortcut, [tabs, n] {
      if (tabs && n <= tabs->itemCount()) chat_window_select(tabs, n - 1);
    });
  }
}

// The line edit takes End and Ctrl+End for its caret before any shortcut sees them, so they are
// caught on their way to it.
class EndKeys : public QObject {
 public:
  EndKeys(LineEdit* input, QPointer<TabControl> tabs) : QObject(input), input_(input), tabs_(tabs) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != input_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_End) return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool to_bottom = modifiers == Qt::ControlModifier ||
                           (modifiers == Qt::NoModifier && caretAtEnd());
    if (!to_bottom) return false;
    client_scroll_selected_view_to_bottom(tabs_);
    return true;
  }

 private:
  bool caretAtEnd() const {
    return !input_->hasSelectedText() && input_->cursorPosition() == input_->text().size();
  }
  LineEdit* input_;
  QPointer<TabControl> tabs_;
};

ChatView* selected_view(TabControl* tabs) {
  ChatWindow* window = nullptr;
  if (tabs == nullptr || chat_window_get(tabs, tabs->currentSelection(), &window) != 0) return nullptr;
  return window->view;
}

}  // namespace

int client_select_tab_step(TabControl* tabs, int step) {
  if (tabs == nullptr || tabs->itemCount() == 0) return -1;
  const int count = tabs->itemCount();
  const int selected = tabs->currentSelection();
  const int from = selected >= 0 ? selected : (step > 0 ? -1 : count);
  const int to = ((from + step) % count + count) % count;
  chat_window_select(tabs, to);
  return to;
}

int client_scroll_selected_view(TabControl* tabs, int pages) {
  ChatView* view = selected_view(tabs);
  if (view == nullptr) return -1;
  // The view's scroll bar counts lines and its page step is the view's page, as its own keys use.
  QScrollBar* bar = view->verticalScrollBar();
  const auto action = pages < 0 ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd;
  for (int i = 0; i < std::abs(pages); ++i) bar->triggerAction(action);
  return 0;
}

int client_scroll_selected_view_to_bottom(TabControl* tabs) {
  ChatView* view = selected_view(tabs);
  if (view == nullptr) return -1;
  view->scrollToBottom();
  return 0;
}

void client_keys_install(QWidget* window, LineEdit* input, TabControl* tabs) {
  if (window == nullptr || tabs == nullptr) return;
  const QPointer<TabControl> bar(tabs);
  install_tab_keys(window, bar);
  if (input == nullptr) return;
  on_key(input, QKeySequence(Qt::Key_PageUp), Qt::WidgetShortcut,
         [bar] { client_scroll_selected_view(bar, -1); });
  on_key(input, QKeySequence(Qt::Key_PageDown), Qt::WidgetShortcut,
         [bar] { client_scroll_selected_view(bar, 1); });
  input->installEventFilter(new EndKeys(input, bar));
}
