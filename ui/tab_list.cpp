/*
 * Provides a button that opens a menu of the bar's tabs and signals unseen text in tabs out of
 * view. The button's face follows the bar's count signal, while the menu is built anew at each
 * click from the tabs of that moment. Choosing an entry selects its tab through the chat window
 * functions.
 */
#include "ui/tab_list.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include "platform/tab_control.h"
#include "ui/chat_window.h"

namespace {

constexpr char16_t kListGlyph[] = u"\u25BE";  // a small down-pointing triangle
const QString kButtonName = QStringLiteral("All tabs");


// A count of 3 gives the bold mark and the tool tip "All tabs: 3 tab(s) with unseen text out of
// view"; 0 restores the plain triangle and clears the description.
void show_out_of_view(QPushButton* button, int count) {
  const bool marked = count > 0;
  button->setText(QString::fromUtf16(marked ? kUnseenMark : kListGlyph));
  QFont font = button->font();
  font.setBold(marked);
  button->setFont(font);
  const QString detail =
      marked ? QStringLiteral("%1 tab(s) with unseen text out of view").arg(count) : QString();
  button->setToolTip(detail.isEmpty() ? kButtonName : kButtonName + QStringLiteral(": ") + detail);
  button->setAccessibleDescription(detail);
}

void open_below(QPushButton* button, TabControl* tabs) {
  QMenu* menu = tab_list_menu(tabs, button);
  // Each click makes a new menu owned by the button; without this they would pile up until the
  // button goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

}  // namespace

QString tab_list_entry_text(TabControl* tabs, int index) {
  const QString name = tabs->itemText(index);
  if (!tabs->isHighlighted(index)) return name;
  return QString::fromUtf16(kUnseenMark) + QLatin1Char(' ') + name;
}

QMenu* tab_list_menu(TabControl* tabs, QWidget* parent) {
  auto* menu = new QMenu(kButtonName, parent);
  QPointer<TabControl> guard(tabs);
  for (int i = 0; i < tabs->itemCount(); ++i) {
    QAction* action = menu->addAction(literal_tab_text(tab_list_entry_text(tabs, i)));
    action->setCheckable(true);
    action->setChecked(i == tabs->currentSelection());
    if (tabs->isHighlighted(i)) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    // The bar can shrink or vanish while the menu is open: entry 4 does nothing once three tabs
    // are left.
    QObject::connect(action, &QAction::triggered, menu, [guard, i] {
      if (guard && i < guard->itemCount()) chat_window_select(guard, i);
    });
  }
  return menu;
}

QPushButton* tab_list_button_create(QWidget* window, TabControl* tabs) {
  auto* button = new QPushButton(window);
  button->setAccessibleName(kButtonName);
  // A button that kept the focus after a tap would take the next typed blank as another tap.
  button->setFocusPolicy(Qt::NoFocus);
  // The signal reports changes only, so the present count is shown first.
  show_out_of_view(button, tabs->highlightedOutOfView());
  QObject::connect(tabs, &TabControl::highlightedOutOfViewChanged, button,
                   [button](int count) { show_out_of_view(button, count); });
  QObject::connect(button, &QPushButton::clicked, button, [button, bar = QPointer<TabControl>(tabs)] {
    if (bar) open_below(button, bar);
  });
  return button;
}
