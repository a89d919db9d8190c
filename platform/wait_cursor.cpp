#include "platform/wait_cursor.h"

#include <QApplication>

namespace {

// Only the window thread sets cursors, so a plain counter keeps set and restore paired.
int g_wait_cursors = 0;

}  // namespace

void wait_cursor_set() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ++g_wait_cursors;
}

void wait_cursor_restore() {
  if (g_wait_cursors == 0) return;
  --g_wait_cursors;
  QApplication::restoreOverrideCursor();
}
