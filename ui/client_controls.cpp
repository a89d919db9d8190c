/*
 * Builds the client window's child widgets and soft-key bar, records them in the shared
 * ClientWidgets record, and takes them down again. Creation reads the rectangles and the input
 * line's event filter from that record, so both must be there beforehand. When the parent is a
 * ClientWindow, it is told last, because it wires signals through the stored pointers and then
 * lays everything out afresh.
 */
#include "ui/client_controls.h"

#include <QPushButton>

#include "platform/input_panel.h"
#include "platform/line_edit.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "resources/resource_ids.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/client_window.h"
#include "ui/layout.h"
#include "ui/tab_list.h"

namespace {

void place(QWidget* widget, const LayoutRect& rect) {
  widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

QPushButton* create_button(QWidget* window, const QString& text, int id, const LayoutRect& rect) {
  auto* button = new QPushButton(text, window);
  button->setProperty("controlId", id);
  button->setAccessibleName(text);
  // A button that kept the focus after a tap would take the next typed blank as another tap.
  button->setFocusPolicy(Qt::NoFocus);
  place(button, rect);
  button->show();
  return button;
}

LineEdit* create_input_line(QWidget* window, const LayoutRect& rect) {
  auto* line = new LineEdit(window);
  line->setObjectName(QStringLiteral("input_line"));
  line->setAccessibleName(QStringLiteral("Message"));
  place(line, rect);
  line->show();
  // Installed only if the filter already exists at this point; setting input_line_proc later does
  // not reach this line edit.
  if (QObject* behaviour = client_widgets().input_line_proc) line->installEventFilter(behaviour);
  line->setTypedLimit(kInputTypedLimit);
  line->setKeepsCaretOnFocus(true);
  return line;
}

TabControl* create_tab_bar(QWidget* window, const LayoutRect& rect) {
  auto* tabs = new TabControl(window);
  tabs->setProperty("controlId", TAB_BAR_ID);
  tabs->setAccessibleName(QStringLiteral("Conversations"));
  place(tabs, rect);
  tabs->show();
  tabs->setPadding(scale_x(3), scale_y(1));
  return tabs;
}

}  // namespace

void client_controls_create(QWidget* window) {
  ClientWidgets& widgets = client_widgets();
  const ClientLayout& layout = widgets.layout;
  widgets.input_line = create_input_line(window, layout.input_rect);
  widgets.send_button =
      create_button(window, QStringLiteral("Send"), CMD_SEND, layout.send_rect);
  widgets.send_button->setDefault(true);
  widgets.tab_control = create_tab_bar(window, layout.tabs_rect);
  // Takes the tab control as an argument, so the tab bar has to be created first.
  widgets.tab_list_button = tab_list_button_create(window, widgets.tab_control);
  place(widgets.tab_list_button, layout.tab_list_rect);
  widgets.tab_list_button->show();
  widgets.close_button =
      create_button(window, QStringLiteral("x"), CMD_CLOSE_TAB, layout.close_rect);
  // Replaces the accessible name "x" that create_button took from the button's text.
  widgets.close_button->setAccessibleName(QStringLiteral("Close tab"));
  widgets.sip_control = new InputPanel(window);
  if (auto* client = qobject_cast<ClientWindow*>(window)) client->adoptControls();
}

void client_controls_destroy() {
  ClientWidgets& widgets = client_widgets();
  // The record holds QPointers, which turn null when their widget dies, and deleting null does
  // nothing, so a repeated call is harmless.
  delete widgets.sip_control.data();
  delete widgets.input_line.data();
  delete widgets.send_button.data();
  if (TabControl* tabs = widgets.tab_control) {
    // Closing the chat windows works through the tab control, so it comes before the delete.
    chat_window_close_all(tabs);
    delete tabs;
  }
  delete widgets.tab_list_button.data();
  delete widgets.close_button.data();
}

SoftKeyBar* menu_bar_create(QWidget* window, int id) {
  SoftKeyBar* bar = SoftKeyBar::create(id, window);
  // Stored before the null check, so a failed creation leaves menu_bar null.
  client_widgets().menu_bar = bar;
  if (bar == nullptr) return nullptr;
  const int height = bar->barHeight();
  // With a window 640 high and a bar of 40, the bar's top is at 600.
  bar->setGeometry(0, window->height() - height, window->width(), height);
  bar->show();
  if (auto* client = qobject_cast<ClientWindow*>(window)) client->adoptMenuBar(bar);
  return bar;
}

void menu_bar_switch(QWidget* window, int id) {
  ClientWidgets& widgets = client_widgets();
  if (SoftKeyBar* old = widgets.menu_bar) {
    old->hide();
    old->deleteLater();
  }
  // The old bar lives on until its deferred deletion, so its QPointer would not be null yet;
  // clearing it here keeps the layout from counting a bar on its way out.
  widgets.menu_bar = nullptr;
  if (id != 0 && window != nullptr) menu_bar_create(window, id);
}
