#include "ui/input_keys.h"

#include <QPointer>
#include <QShortcut>

#include <memory>

#include "client/client_state.h"
#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/completion.h"
#include "ui/input_history.h"

namespace {

void show_edit(LineEdit* input, const QString& text, int caret) {
  input->setText(text);
  input->placeCaret(caret);
}

void walk_history(LineEdit* input, TabControl* tabs, int step) {
  if (tabs == nullptr) return;
  const std::optional<QString> shown =
      input_history().step(selected_tab_name(tabs), input->text(), step);
  if (shown) show_edit(input, *shown, static_cast<int>(shown->size()));
}

void on_input_key(LineEdit* input, Qt::Key key, std::function<void()> action) {
  auto* shortcut = new QShortcut(QKeySequence(key), input);
  shortcut->setContext(Qt::WidgetShortcut);
  shortcut->setAutoRepeat(true);
  QObject::connect(shortcut, &QShortcut::activated, input, std::move(action));
}

}  // namespace

QString selected_tab_name(TabControl* tabs) {
  char16_t name[kStateTextSize];
  if (tabs == nullptr || chat_window_current_name(tabs, name, kStateTextSize) != 0) return {};
  return QString::fromUtf16(name);
}

// The tab bar goes before the input line does (the client's shutdown): the keys must find it gone.
void input_keys_install(LineEdit* input, TabControl* tabs) {
  if (input == nullptr) return;
  const QPointer<TabControl> bar(tabs);
  on_input_key(input, Qt::Key_Up, [input, bar] { walk_history(input, bar, -1); });
  on_input_key(input, Qt::Key_Down, [input, bar] { walk_history(input, bar, 1); });
  auto completer =
      std::make_shared<Completer>(make_input_completer([bar] { return selected_tab_name(bar); }));
  // No other control of the window takes the focus by Tab, so Tab is always the input line's own.
  input->setTabHandler([input, completer](bool backwards) {
    const int step = backwards ? -1 : 1;
    const auto edit = completer->complete(input->text(), input->cursorPosition(), step);
    if (edit) show_edit(input, edit->text, edit->caret);
    return true;
  });
}
