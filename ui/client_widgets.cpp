#include "ui/client_widgets.h"

ClientWidgets& client_widgets() {
  static ClientWidgets widgets;
  return widgets;
}

void client_widgets_reset() { client_widgets() = ClientWidgets{}; }
