/*
 * Keeps the single ClientWidgets record, built on first use, and returns keyboard focus to the
 * input line it points to.
 */
#include "ui/client_widgets.h"

#include "platform/line_edit.h"

ClientWidgets& client_widgets() {
  static ClientWidgets widgets;
  return widgets;
}

void client_widgets_reset() { client_widgets() = ClientWidgets{}; }

void client_focus_input_line() {
  LineEdit* input = client_widgets().input_line;
  if (input == nullptr || !input->isEnabled()) return;
  input->activateWindow();
  input->setFocus(Qt::OtherFocusReason);
}
