/*
 * Builds a tab's context menu from a menu resource, runs it modally and carries out the entry
 * chosen. Each action holds its command id as data, and that id is the only thing passed from the
 * menu to the switch in tab_menu_command. The tab itself travels by name, and its index is looked
 * up again once the menu has closed.
 */
#include "ui/tab_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "client/client_messages.h"
#include "client/client_state.h"
#include "platform/tab_control.h"
#include "resources/resources.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/commands.h"
#include "ui/message_view.h"
#include "ui/session_text.h"

namespace {

// The name is read from a buffer in the shared client state, so it counts only right after a
// read_tab_name that succeeded. An index whose name cannot be read is taken as not being the
// status tab.
bool is_status_index(int index) {
  return read_tab_name(index) && is_status_tab(client_state().input.tab_name_converted);
}

// Offline there is nothing to disconnect: the entry shows, greyed, so the menu keeps its shape.
void grey_out_disconnect(QMenu& menu) {
  const bool connected = client_state().connected.load() != 0;
  for (QAction* action : menu.actions())
    if (action->data().toInt() == TAB_MENU_DISCONNECT) action->setEnabled(connected);
}

}  // namespace

void fill_resource_menu(QMenu& menu, int menu_id) {
  const Menu* resource = resource_menu(menu_id);
  if (resource == nullptr || resource->popups.empty()) return;
  for (const MenuItem& item : resource->popups.front().items) {
    if (item.is_separator) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(QString::fromUtf8(item.text))->setData(item.id);
  }
}

void tab_menu_show(QWidget* window, TabControl* tabs, int index, QPoint global_pos) {
  if (tabs == nullptr || index < 0 || index >= tabs->itemCount()) return;
  // Copied before the menu runs: exec spins an event loop, in which tabs can move or close and
  // leave index pointing at another tab.
  const QString name = tabs->itemText(index);
  QMenu menu(window);
  menu.setTitle(literal_tab_text(name));
  fill_resource_menu(menu, is_status_index(index) ? kStatusTabMenu : kTabMenu);
  grey_out_disconnect(menu);
  // A menu dismissed without a choice gives null, and no command runs.
  if (QAction* chosen = menu.exec(global_pos)) tab_menu_command(window, name, chosen->data().toInt());
}

int tab_menu_command(QWidget* window, const QString& tab, int id) {
  TabControl* tabs = client_widgets().tab_control;
  const int index = chat_window_find(tabs, tab);
  if (index < 0) return -1;
  const bool status = is_status_index(index);
  switch (id) {
    case TAB_MENU_CLEAR:
      return chat_view_clear(tabs, index);
    case TAB_MENU_CLOSE:
      // Refused here as well as through the choice of menu, since the id comes from the caller.
      return status ? -1 : client_close_tab(window, index);
    case TAB_MENU_COPY_NAME:
      if (status) return -1;
      QGuiApplication::clipboard()->setText(tabs->itemText(index));
      return 0;
    case TAB_MENU_DISCONNECT:
      // Asked again although the entry may have been greyed: the connection can end while the menu
      // is open.
      if (!status || client_state().connected.load() == 0) return -1;
      client_send_message(UM_DISCONNECT);
      return 0;
    default:
      return -1;
  }
}
